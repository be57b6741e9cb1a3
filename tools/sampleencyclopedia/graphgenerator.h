#pragma once

#include "tools/sampleencyclopedia/linkgraph.h"

// A large encyclopedia made up from a seed, for benchmarks of what walks the
// link graph: word-like titles, and about linksPerPage links a page, half to
// pages picked evenly and half to pages picked as often as they are already
// linked, so that every page is reached and a few are reached from very many,
// as on the real encyclopedia. No redirects, no missing pages.
class GraphGenerator
{
public:
    static LinkGraph generate(int pages, int linksPerPage, quint32 seed);
    // A generated page's wiki text, whose size in bytes the graph gives as
    // the page's length.
    static QString pageMarkup(const LinkGraph &graph, qint32 page);
};

#pragma once

#include "tools/sampleencyclopedia/linkgraph.h"

// A large encyclopedia made up from a seed, for benchmarks of what walks the
// link graph, in one of two shapes.
//
// Uniform: word-like titles, and about linksPerPage links a page, half to
// pages picked evenly and half to pages picked as often as they are already
// linked, so that every page is reached and a few are reached from very many.
// No redirects, no missing pages.
//
// Real: the shape of the real encyclopedia. The links a page has are spread
// wide (a median about half of linksPerPage, the mean linksPerPage) and a few
// hundred "List of" pages link to thousands of pages each. The pages linking
// to a page follow a power law (a tail exponent about 2.3): the most linked
// is linked from some 6% of all pages. Pages fall in topics of about a
// thousand that link mostly among themselves, and the most linked pages have
// redirects to them (up to a few hundred), some of their links going through
// those. Redirects come after the articles and are never a random pick.
class GraphGenerator
{
public:
    enum class Shape { Uniform, Real };

    static LinkGraph generate(int pages, int linksPerPage, quint32 seed,
                              Shape shape = Shape::Uniform);
    // A generated page's wiki text, whose size in bytes the graph gives as
    // the page's length.
    static QString pageMarkup(const LinkGraph &graph, qint32 page);
};

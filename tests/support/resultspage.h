#pragma once

#include <QJsonObject>

class QWebEnginePage;

// What the game's results page shows, once it has drawn the race:
//   outcome: the outcome line;
//   routes: [{nick, you, result, stations: [text...], gaps: [text...],
//            gapStations: [text...]}], the players' routes in the order
//            drawn, with the steps that no link makes and where they led;
//   shortest: [{caption, text, stations: [text...]}], the shortest routes;
//   rows: the table's rows, each [nick, result, clicks, time];
//   tags: every element name in the body, once each, sorted;
//   scripts: how many script elements the document holds.
// An empty object when nothing was drawn in time.
QJsonObject shownResults(QWebEnginePage *page);

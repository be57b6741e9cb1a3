#pragma once

#include <QString>

#include <cstddef>

// Stops the fuzzer with a report when something that must hold does not.
void check(bool condition, const char *what);

// Bytes taken as UTF-16 code units, so that every unit can occur, lone
// surrogates included; an odd last byte is left out.
QString utf16Text(const void *bytes, std::size_t size);

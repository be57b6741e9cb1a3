#pragma once

#include <QString>

#include <stdexcept>

// A failure of the settings store, with a message fit for the player.
class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

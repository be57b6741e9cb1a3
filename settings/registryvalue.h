#pragma once

#include <QString>

#include <variant>

// Where a settings key lives. The store holds one tree per user.
enum class RegistryRoot { CurrentUser };

// The kind of a stored value. None stands for a missing value and for any
// kind this program does not read.
enum class ValueKind { String, ExpandString, Integer, Binary, None };

// A value handed to or from the settings store: empty, a text or a 32-bit
// integer.
class RegistryValue
{
public:
    RegistryValue() = default;
    RegistryValue(const QString &text)
        : m_data(text)
    {}
    RegistryValue(qint32 number)
        : m_data(number)
    {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_data); }
    bool isText() const { return std::holds_alternative<QString>(m_data); }
    bool isInteger() const { return std::holds_alternative<qint32>(m_data); }
    // Text as it is, an integer as its decimal digits, empty as the empty text.
    QString toText() const;
    // Throws RegistryError when the value does not read as a 32-bit integer.
    qint32 toInteger() const;

    bool operator==(const RegistryValue &other) const = default;

private:
    std::variant<std::monostate, QString, qint32> m_data;
};

/*
 * Reads a setting as text or as a 32-bit integer; a value that holds no integer is parsed from its
 * text, so an empty value throws just as "abc" does.
 */
#include "settings/registryvalue.h"

#include "settings/registryerror.h"

QString RegistryValue::toText() const
{
    if (const auto *text = std::get_if<QString>(&m_data))
        return *text;
    if (const auto *number = std::get_if<qint32>(&m_data))
        return QString::number(*number);
    return QString();
}

qint32 RegistryValue::toInteger() const
{
    if (const auto *number = std::get_if<qint32>(&m_data))
        return *number;
    const QString text = toText();
    bool ok = false;
    const qint32 number = text.toInt(&ok);
    if (!ok)
        throw RegistryError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return number;
}

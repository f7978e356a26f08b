#pragma once

#include <QString>
#include <QStringList>

// Text files of lines, UTF-8, "\n" separated. Writes are atomic.
class CTextFile
{
public:
    static bool WriteListData(const QString &path, const QStringList &lines, QString *error = nullptr);
    // Lines without their ends ("\r\n" too); a final empty line is dropped. ok false when unreadable.
    static QStringList ReadListData(const QString &path, bool *ok = nullptr);
    static bool WriteText(const QString &path, const QString &text, QString *error = nullptr);
    static QString ReadText(const QString &path, bool *ok = nullptr);
};

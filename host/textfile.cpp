/*
 * Reads and writes lists of lines as UTF-8 text. List writes join the lines with "\n", add one
 * trailing "\n" and pass through CHostStorage::writeFile. Reads open the file with QFile and split
 * it on "\n" after folding "\r\n".
 */
#include "host/textfile.h"

#include "host/hoststorage.h"

#include <QFile>

bool CTextFile::WriteListData(const QString &path, const QStringList &lines, QString *error)
{
    return WriteText(path, lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), error);
}

QStringList CTextFile::ReadListData(const QString &path, bool *ok)
{
    QString text = ReadText(path, ok);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // This drops the empty piece left by the trailing newline, so a written list reads back
    // unchanged. An empty or unreadable file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool CTextFile::WriteText(const QString &path, const QString &text, QString *error)
{
    return CHostStorage::writeFile(path, text.toUtf8(), error);
}

QString CTextFile::ReadText(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

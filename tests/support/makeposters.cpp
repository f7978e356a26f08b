// Writes the posters of the picture-text replay scenario: qka-make-posters DIR.
#include "testposters.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Writes each of the three posters as a PNG into DIR.
int main(int argc, char **argv)
{
    // QGuiApplication must exist before any fonts are used to paint text.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qka-make-posters DIR\n");
        // Exit code 2 means bad usage; exit code 1 means a poster could not be written.
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const struct
    {
        const char *file;
        QStringList lines;
    } posters[] = {
        {"ocr_ad.png", {QStringLiteral("加微信 abc888"), QStringLiteral("兼职日结 日赚三百")}},
        {"ocr_benign.png", {QStringLiteral("周末读书会"), QStringLiteral("本周六下午三点")}},
        {"ocr_nickname_word.png", {QStringLiteral("正品代购"), QStringLiteral("欢迎咨询")}},
    };
    for (const auto &poster : posters) {
        const QString path = dir.filePath(QString::fromLatin1(poster.file));
        // Posters are 540×720 with 56 px text, smaller than Poster's defaults.
        if (!TestPosters::Poster(poster.lines, 56, QSize(540, 720)).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            // Stops at the first failure, so posters written before it stay on disk.
            return 1;
        }
    }
    return 0;
}

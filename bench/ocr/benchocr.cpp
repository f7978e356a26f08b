// Measures the text reader on a generated corpus (bench/ocr/ocrcorpus.cpp): posters whose ad
// line holds a keyword, posters whose text holds none, photographs without text, all 1080 x 1920
// JPEG. Reports keyword recall, false verdicts, time per picture on one thread and peak memory;
// --baseline runs Tesseract on the whole picture instead, the plain OCR the engine replaces;
// --tesseract-lines reads the detected lines with Tesseract instead of the PP-OCR recogniser.
//
// usage: qka-bench-ocr [--corpus DIR] [--regenerate] [--baseline | --tesseract-lines] [--limit N]
//                      [--detector-side PX] [--verbose]
// Real photographs are taken from /usr/share/backgrounds (or QKA_BENCH_PHOTOS, folders split
// by ':') when present. Run it pinned to one core (taskset -c 0) for the per-core figures.

#include "ocrcorpus.h"

#include "vision/picturefile.h"
#include "vision/picturetext.h"
#include "vision/picturetext_p.h"
#include "vision/tesseractlinereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

QString squeezed(const QString &text)
{
    // Removes every whitespace character, so a keyword the reader splits with spaces still
    // matches.
    return QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
}

QStringList keywordsIn(const QString &text)
{
    QStringList found;
    const QString flat = squeezed(text);
    // Case-insensitive so Latin letters in keywords match in either case. The result follows the
    // order of Keywords(), one entry per keyword present.
    for (const QString &k : OcrCorpus::Keywords())
        if (flat.contains(k, Qt::CaseInsensitive))
            found << k;
    return found;
}

// Nearest-rank percentile: index round(p x (n - 1)). For 120 values and p = 0.95 that is 113.05 +
// 0.5, truncated to 113; p = 1 gives the largest value. Returns 0 for no values.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// CPU time the calling thread has used, in milliseconds, so time spent waiting for a core is not
// counted.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives whole megabytes, rounded down.
long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Counts per picture kind or per glyph band; wrong counts pictures with at least one wrong
// keyword, not how many keywords.
struct Tally
{
    int pictures = 0;
    int hits = 0; // ad posters whose keyword was read
    int wrong = 0; // pictures judged on a keyword they do not hold
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts for the generator
    const QStringList args = app.arguments();
    // Returns the argument after name, or fallback when name is absent or is the last argument.
    auto value = [&](const QString &name, const QString &fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const QString corpus = value(QStringLiteral("--corpus"),
                                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ocr-corpus")));
    const bool baseline = args.contains(QStringLiteral("--baseline"));
    const bool verbose = args.contains(QStringLiteral("--verbose"));
    const bool tesseractLines = args.contains(QStringLiteral("--tesseract-lines"));
    if (tesseractLines)
        Vision::CPictureTextReaderProbe::UseLineReader(Vision::CPictureTextReaderProbe::Tesseract);
    const int detectorSide = value(QStringLiteral("--detector-side"), QStringLiteral("0")).toInt();
    Vision::CPictureTextReaderProbe::SetDetectorSide(detectorSide);
    const int limit = value(QStringLiteral("--limit"), QStringLiteral("0")).toInt();

    std::vector<OcrCorpus::Sample> samples = OcrCorpus::Load(corpus);
    // With no manifest, or on --regenerate, builds 80 ad posters, 20 benign posters and 20
    // photographs from a fixed seed, so reruns with the same photos give the same corpus.
    if (samples.empty() || args.contains(QStringLiteral("--regenerate"))) {
        QStringList photoFolders = qEnvironmentVariable("QKA_BENCH_PHOTOS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (photoFolders.isEmpty())
            photoFolders << QStringLiteral("/usr/share/backgrounds");
        std::printf("generating the corpus in %s\n", qPrintable(corpus));
        samples = OcrCorpus::Generate(corpus, photoFolders, 80, 20, 20, 20261213);
    }
    // Takes every (size / limit + 1)-th sample. Samples are ordered ads, benign, photos, so the
    // stride crosses all three; 120 samples with --limit 10 gives a step of 13 and indices 0 to
    // 117, ten samples.
    if (limit > 0 && size_t(limit) < samples.size()) {
        // Every kind keeps its share.
        std::vector<OcrCorpus::Sample> kept;
        for (size_t i = 0; i < samples.size(); i += samples.size() / size_t(limit) + 1)
            kept.push_back(samples[i]);
        samples = kept;
    }

    QString why;
    // The engine is needed only outside baseline mode, and Tesseract only in it; each check fails
    // fast before any picture is timed.
    if (!baseline && !Vision::CPictureTextReader::Available(&why)) {
        std::fprintf(stderr, "engine missing: %s\n", qPrintable(why));
        return 1;
    }
    CTesseractLineReader page;
    if (baseline && !page.Load(&why)) {
        std::fprintf(stderr, "tesseract missing: %s\n", qPrintable(why));
        return 1;
    }

    std::printf("engine: %s, detector side %d, %d pictures, models in %s\n",
                baseline             ? "Tesseract chi_sim on the whole picture"
                    : tesseractLines ? "PP-OCRv4 line detector + Tesseract chi_sim on each line"
                                     : "PP-OCRv4 line detector + PP-OCRv4 recogniser",
                detectorSide, int(samples.size()), qPrintable(Vision::CPictureTextReader::ModelDir()));
    QMap<QString, Tally> byKind;
    QMap<int, Tally> byGlyph; // ad posters by glyph size band
    std::vector<double> ms, cpuMs;
    int outOfTime = 0;
    // Both clocks bracket the file decode as well as the reading.
    for (const OcrCorpus::Sample &s : samples) {
        const QString file = QDir(corpus).filePath(s.name);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        QString text;
        if (baseline) {
            QString error;
            text = page.ReadPage(PictureFile::Read(file, &error));
        } else {
            // The 5000 budget is the one reported as "5 s" in the summary. Pictures out of time
            // are only counted; other statuses besides Read are printed.
            const Vision::PictureText read = Vision::CPictureTextReader::ReadFile(file, Vision::ReadBudget{5000, -1});
            text = read.text;
            if (read.status == Vision::PictureText::OutOfTime)
                ++outOfTime;
            else if (read.status != Vision::PictureText::Read)
                std::printf("  %s: status %d %s\n", qPrintable(s.name), int(read.status), qPrintable(read.error));
        }
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuMs.push_back(threadCpuMs() - cpuStart);

        const QStringList found = keywordsIn(text);
        // A hit needs the sample's own keyword among those found. Any other keyword found counts
        // as wrong, so for benign posters and photos, whose keyword is empty, every keyword found
        // is wrong.
        const bool hit = !s.keyword.isEmpty() && found.contains(s.keyword);
        const int wrong
            = int(std::count_if(found.begin(), found.end(), [&](const QString &k) { return k != s.keyword; }));
        Tally &kind = byKind[s.kind];
        ++kind.pictures;
        kind.hits += hit;
        kind.wrong += wrong > 0;
        if (!s.keyword.isEmpty()) {
            // Glyph bands are keyed by their lower bound: 45 px goes to 40, 60 px to 56.
            Tally &glyph = byGlyph[s.glyphPx < 40 ? 28 : s.glyphPx < 56 ? 40 : 56];
            ++glyph.pictures;
            glyph.hits += hit;
        }
        // Prints every picture with --verbose, otherwise only missed ads and pictures with a wrong
        // keyword. "hit" outranks "WRONG", so an ad showing its own and another keyword reads as a
        // hit.
        if (verbose || (!s.keyword.isEmpty() && !hit) || wrong > 0)
            std::printf("  %-14s %-8s %2dpx %-8s %6.0f ms  %s -> %s\n", qPrintable(s.name), qPrintable(s.style),
                        s.glyphPx, qPrintable(s.keyword), ms.back(), hit ? "hit " : (wrong ? "WRONG" : "miss"),
                        qPrintable(squeezed(text).left(60)));
    }

    const Tally ads = byKind.value(QStringLiteral("ad poster"));
    std::printf("\nkeyword recall (ad posters, glyphs 28-80 px): %d / %d = %.1f %%\n", ads.hits, ads.pictures,
                ads.pictures ? 100.0 * ads.hits / ads.pictures : 0.0);
    for (auto it = byGlyph.cbegin(); it != byGlyph.cend(); ++it)
        std::printf("  glyphs %s: %d / %d\n",
                    it.key() == 28       ? "28-39 px"
                        : it.key() == 40 ? "40-55 px"
                                         : "56-80 px",
                    it->hits, it->pictures);
    int negatives = 0, falseVerdicts = 0;
    // QMap iterates in key order, so the negative kinds print as benign poster, then photograph.
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        if (it.key() == QLatin1String("ad poster"))
            continue;
        negatives += it->pictures;
        falseVerdicts += it->wrong;
        std::printf("false verdicts on %ss: %d / %d\n", qPrintable(it.key()), it->wrong, it->pictures);
    }
    std::printf("ad posters judged on a keyword they do not hold: %d\n", ads.wrong);
    std::printf("time per picture: median %.0f ms, p95 %.0f ms, max %.0f ms (one thread, decode included)\n",
                percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0));
    std::printf("CPU time per picture: median %.0f ms, p95 %.0f ms, max %.0f ms\n", percentile(cpuMs, 0.5),
                percentile(cpuMs, 0.95), percentile(cpuMs, 1.0));
    if (!baseline)
        std::printf("out of time (5 s budget): %d\n", outOfTime);
    std::printf("peak RSS: %ld MB\n", peakRssMb());
    // Time on one core is the thread's CPU time: on a shared machine the wall time also counts
    // the waits for a core.
    std::printf("goals: recall >= 95 %% %s, no false verdict %s, CPU median <= 400 ms %s, CPU p95 <= 1 s %s\n",
                ads.pictures && ads.hits * 100 >= 95 * ads.pictures ? "met" : "NOT met",
                falseVerdicts == 0 && negatives > 0 ? "met" : "NOT met",
                percentile(cpuMs, 0.5) <= 400 ? "met" : "NOT met", percentile(cpuMs, 0.95) <= 1000 ? "met" : "NOT met");
    return 0;
}

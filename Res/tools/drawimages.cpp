// Draws the pictures of Res/Imgs that are illustrations rather than simple glyphs: the
// welcome picture, the empty-list picture, the settings gear, the edit pencil, the two
// variable marks of the message editors and the "new" badge. Run: qka-draw-images Res/Imgs

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace {

const QColor Accent(0x0A, 0x5A, 0xE2);
const QColor Grey(0x99, 0x99, 0x99);

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

QImage gear(int side, const QColor &colour)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    prepare(p);
    const QPointF c(side / 2.0, side / 2.0);
    const qreal outer = side * 0.47, inner = side * 0.34, hole = side * 0.14;
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF p0 = c + QPointF(qCos(a0) * r, qSin(a0) * r);
        const QPointF p1 = c + QPointF(qCos(a1) * r, qSin(a1) * r);
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    QPainterPath ring;
    ring.addEllipse(c, hole, hole);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path.subtracted(ring));
    return image;
}

QImage pencil(int side, const QColor &colour)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    prepare(p);
    p.translate(side / 2.0, side / 2.0);
    p.rotate(45);
    const qreal len = side * 0.78, w = side * 0.24;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-w / 2, -len / 2, w, len * 0.72), 1, 1);
    QPainterPath tip;
    tip.moveTo(-w / 2, -len / 2 + len * 0.78);
    tip.lineTo(w / 2, -len / 2 + len * 0.78);
    tip.lineTo(0, len / 2);
    tip.closeSubpath();
    p.drawPath(tip);
    return image;
}

QImage variableMark(int side, bool person)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE7, 0xF3, 0xFF));
    p.drawRoundedRect(QRectF(0, 0, side, side), 3, 3);
    p.setBrush(Accent);
    if (person) {
        p.drawEllipse(QRectF(side * 0.34, side * 0.16, side * 0.32, side * 0.32));
        QPainterPath body;
        body.addRoundedRect(QRectF(side * 0.2, side * 0.54, side * 0.6, side * 0.32), side * 0.16, side * 0.16);
        p.drawPath(body);
    } else {
        p.drawRoundedRect(QRectF(side * 0.22, side * 0.16, side * 0.56, side * 0.68), 1.5, 1.5);
        p.setPen(QPen(QColor(0xE7, 0xF3, 0xFF), 1.4));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(side * 0.32, side * (0.34 + i * 0.16)), QPointF(side * 0.68, side * (0.34 + i * 0.16)));
    }
    return image;
}

QImage newBadge()
{
    QImage image = canvas(12, 8);
    QPainter p(&image);
    prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0x3F, 0x3F));
    p.drawRoundedRect(QRectF(0, 0, 12, 8), 4, 4);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 2.5, 3, 3));
    return image;
}

QImage emptyBox()
{
    QImage image = canvas(120, 90);
    QPainter p(&image);
    prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xF2, 0xF5));
    p.drawEllipse(QRectF(14, 70, 92, 14));
    // Open tray: back, body and front lip.
    const QColor line(0xC9, 0xCD, 0xD4);
    p.setBrush(QColor(0xFA, 0xFB, 0xFC));
    p.setPen(QPen(line, 1.5));
    QPainterPath body;
    body.moveTo(24, 40);
    body.lineTo(36, 22);
    body.lineTo(84, 22);
    body.lineTo(96, 40);
    body.lineTo(96, 72);
    body.quadTo(96, 76, 92, 76);
    body.lineTo(28, 76);
    body.quadTo(24, 76, 24, 72);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    QPainterPath lip;
    lip.moveTo(24, 40);
    lip.lineTo(46, 40);
    lip.quadTo(48, 50, 60, 50);
    lip.quadTo(72, 50, 74, 40);
    lip.lineTo(96, 40);
    p.drawPath(lip);
    // Three little lines above: nothing in it.
    p.setPen(QPen(QColor(0xD5, 0xD9, 0xE0), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(60, 4), QPointF(60, 14));
    p.drawLine(QPointF(44, 8), QPointF(48, 16));
    p.drawLine(QPointF(76, 8), QPointF(72, 16));
    return image;
}

QImage welcome()
{
    QImage image = canvas(320, 200);
    QPainter p(&image);
    prepare(p);
    QLinearGradient sky(0, 0, 320, 200);
    sky.setColorAt(0, QColor(0xEA, 0xF3, 0xFF));
    sky.setColorAt(1, QColor(0xF7, 0xFA, 0xFF));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, 320, 200), 12, 12);
    // Chat window with message bubbles.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0xD6, 0xE4, 0xF7), 1.5));
    p.drawRoundedRect(QRectF(46, 34, 170, 128), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD6, 0xE4, 0xF7));
    p.drawRoundedRect(QRectF(46, 34, 170, 22), 10, 10);
    p.drawRect(QRectF(46, 46, 170, 10));
    const QColor faces[] = {QColor(0x3D, 0x7E, 0xF0), QColor(0x2B, 0xB6, 0x73), QColor(0xF5, 0x9A, 0x23)};
    for (int i = 0; i < 3; ++i) {
        const qreal y = 66 + i * 30;
        p.setBrush(faces[i]);
        p.drawEllipse(QRectF(58, y, 18, 18));
        p.setBrush(i == 1 ? QColor(0xFF, 0xE5, 0xE5) : QColor(0xF0, 0xF2, 0xF5));
        p.drawRoundedRect(QRectF(84, y + 1, i == 1 ? 96 : 112 - i * 10, 16), 8, 8);
    }
    // The removed member: a red cross over the middle bubble.
    p.setPen(QPen(QColor(0xF5, 0x3F, 0x3F), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(186, 98), QPointF(196, 108));
    p.drawLine(QPointF(196, 98), QPointF(186, 108));
    // Shield with a check mark.
    QPainterPath shield;
    shield.moveTo(236, 58);
    shield.cubicTo(252, 58, 262, 52, 268, 46);
    shield.cubicTo(274, 52, 284, 58, 300, 58);
    shield.lineTo(300, 96);
    shield.cubicTo(300, 122, 284, 138, 268, 146);
    shield.cubicTo(252, 138, 236, 122, 236, 96);
    shield.closeSubpath();
    QLinearGradient blue(236, 46, 300, 146);
    blue.setColorAt(0, QColor(0x3D, 0x84, 0xF5));
    blue.setColorAt(1, Accent);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPath(shield);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath check;
    check.moveTo(252, 96);
    check.lineTo(264, 108);
    check.lineTo(285, 84);
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    // Sparkles.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xA9, 0xC8, 0xF5));
    p.drawEllipse(QRectF(226, 36, 6, 6));
    p.drawEllipse(QRectF(300, 140, 8, 8));
    p.drawEllipse(QRectF(30, 150, 7, 7));
    return image;
}

bool save(const QImage &image, const QDir &dir, const char *name)
{
    const bool ok = image.save(dir.filePath(QString::fromLatin1(name)));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", name);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qka-draw-images FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    ok &= save(welcome(), dir, "background.png");
    ok &= save(emptyBox(), dir, "empty.png");
    ok &= save(gear(16, QColor(0x66, 0x66, 0x66)), dir, "setting1.png");
    ok &= save(pencil(16, QColor(0x66, 0x66, 0x66)), dir, "edit.png");
    ok &= save(variableMark(16, true), dir, "var_editor_nick.png");
    ok &= save(variableMark(16, false), dir, "var_editor_reason.png");
    ok &= save(newBadge(), dir, "icon_new.png");
    return ok ? 0 : 1;
}

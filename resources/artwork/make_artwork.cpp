// Draws every picture of the store into resources/images/ as PNG files with alpha.
// This file is the source of the artwork: change a drawing here, run
//   make -C build quenvo_artwork && build/quenvo_artwork resources/images
// and commit the PNG files with it. Needs no display (offscreen platform).
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Set once in main before anything is drawn. save and writePreview build every path from it, and
// writePreview reads imagelist1.png back from it, so imageList must have written that file first.
QString outputFolder;

using Draw = std::function<void(QPainter&)>;

// Draws on a canvas `scale` times larger than the picture, then scales down: small
// pictures keep smooth edges without blurring the details drawn for them.
QImage render(int width, int height, const Draw& draw, int scale = 4) {
    // The canvas is `scale` times the picture in each direction. For example, a 16 by 16 picture
    // at the default scale 4 is painted on a 64 by 64 image.
    QImage big(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    // Filling with transparent first means any area no drawing touches keeps alpha 0 in the
    // written PNG.
    big.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting has ended when the block closes and
        // before `big` is scaled.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // After this scale, drawing functions work in picture units. A point at (8, 8) in a 16 by
        // 16 picture lands at (32, 32) on the 64 by 64 canvas.
        p.scale(scale, scale);
        draw(p);
    }
    // Smooth scaling blends each scale-by-scale block of canvas pixels back into one pixel. The
    // result is converted to plain ARGB32, the same format the strip and the preview sheet use.
    return big.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Joins the name to outputFolder with a slash. Any failed write prints the path and ends the
// program with 1, so files saved before the failure stay on disk and later ones are never made.
void save(const QImage& image, const QString& name) {
    const QString path = outputFolder + "/" + name;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QFont sans(double pixelSize, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Rounds to whole pixels with a floor of 1. For example, 0.4 becomes 1 and 10.5 becomes 11,
    // because lround rounds halves away from zero. text only ever passes 20 here.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Text fitted into a box, drawn at a fractional size by scaling the painter.
void text(QPainter& p, const QRectF& box, const QString& s, double size, const QColor& color,
          bool bold = true, int flags = Qt::AlignCenter) {
    p.save();
    // The font is always 20 px, and the painter is scaled by size / 20 so that sizes like 10.5
    // still render: 10.5 gives k = 0.525.
    const double unit = 20.0;
    const double k = size / unit;
    // Translating before scaling keeps the box's top-left corner in the caller's units. Only the
    // box contents are scaled by k.
    p.translate(box.topLeft());
    p.scale(k, k);
    p.setFont(sans(unit, bold));
    p.setPen(color);
    // The box is divided by k, so after scaling it covers the caller's box again. A 14 unit wide
    // box at k = 0.525 becomes about 26.7 font units wide.
    p.drawText(QRectF(0, 0, box.width() / k, box.height() / k), flags, s);
    // Restoring undoes the translate, scale, font and pen, so the caller's painter state is
    // unchanged after the call.
    p.restore();
}

// Both x values are 0, so colour depends only on y: `a` at `top`, `b` at `bottom`, and the end
// colours carry on beyond them. The y values are in the painter's current coordinates, so a
// translated or rotated painter moves the gradient with it.
QLinearGradient vertical(double top, double bottom, const QColor& a, const QColor& b) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// ---------------------------------------------------------------------------------
// Glyphs in a 16 by 16 box, white on a coloured tile or coloured on their own.

void folderOpen(QPainter& p) {
    // The back panel with its tab is drawn first, then the white sheet, then the front flap. The
    // flap comes last so it covers the lower part of the sheet.
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(13.5, 5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.setPen(QPen(QColor(176, 124, 20), 0.6));
    p.setBrush(vertical(3, 13, QColor(238, 190, 80), QColor(214, 156, 40)));
    p.drawPath(back);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(QRectF(2.8, 6, 9.5, 5));
    QPainterPath front;
    front.moveTo(3.6, 7.5);
    front.lineTo(15.4, 7.5);
    front.lineTo(13.2, 13.5);
    front.lineTo(1, 13.5);
    front.closeSubpath();
    p.setPen(QPen(QColor(190, 135, 25), 0.6));
    p.setBrush(vertical(7.5, 13.5, QColor(255, 215, 110), QColor(244, 180, 60)));
    p.drawPath(front);
}

void archive(QPainter& p) {
    p.setPen(QPen(QColor(120, 84, 40), 0.6));
    p.setBrush(vertical(1, 15, QColor(222, 180, 120), QColor(190, 140, 80)));
    p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 80));
    // Five zipper teeth alternate between x 6.5 and x 8, stepping 1.6 down from y 1.8 to y 8.2.
    // That ends just above the pull drawn next at y 9.5.
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(i % 2 == 0 ? 6.5 : 8, 1.8 + i * 1.6, 1.5, 1.0));
    }
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(6, 9.5, 4, 3.6), 0.8, 0.8);
    p.setBrush(QColor(230, 230, 235));
    p.drawRect(QRectF(7, 10.6, 2, 1.4));
}

void package(QPainter& p) {
    // Three faces share the corner (8, 7.5). Drawing top, left and right in falling brightness
    // gives the box its shading.
    QPainterPath top;
    top.moveTo(8, 1.5);
    top.lineTo(14.5, 4.5);
    top.lineTo(8, 7.5);
    top.lineTo(1.5, 4.5);
    top.closeSubpath();
    QPainterPath left;
    left.moveTo(1.5, 4.5);
    left.lineTo(8, 7.5);
    left.lineTo(8, 14.8);
    left.lineTo(1.5, 11.8);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(14.5, 4.5);
    right.lineTo(8, 7.5);
    right.lineTo(8, 14.8);
    right.lineTo(14.5, 11.8);
    right.closeSubpath();
    p.setPen(QPen(QColor(130, 88, 40), 0.5));
    p.setBrush(QColor(236, 196, 132));
    p.drawPath(top);
    p.setBrush(QColor(206, 156, 90));
    p.drawPath(left);
    p.setBrush(QColor(184, 132, 70));
    p.drawPath(right);
    // The light stripe is drawn last, across the top face only, so it lies over the already filled
    // faces.
    p.setPen(QPen(QColor(250, 240, 220), 1.1));
    p.drawLine(QPointF(4.8, 3), QPointF(11.2, 6));
}

void installer(QPainter& p) {
    // A disc with an arrow into it.
    QRadialGradient g(QPointF(7, 8), 8);
    g.setColorAt(0, QColor(245, 248, 252));
    g.setColorAt(1, QColor(170, 185, 205));
    p.setPen(QPen(QColor(110, 125, 150), 0.5));
    p.setBrush(g);
    p.drawEllipse(QPointF(8, 9.5), 6.2, 6.2);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(8, 9.5), 1.6, 1.6);
    // The arrow is drawn after the disc and its hole. Its tip at y 8.6 reaches into the disc just
    // above the hole.
    QPainterPath arrow;
    arrow.moveTo(6.3, 0.8);
    arrow.lineTo(9.7, 0.8);
    arrow.lineTo(9.7, 4.6);
    arrow.lineTo(12, 4.6);
    arrow.lineTo(8, 8.6);
    arrow.lineTo(4, 4.6);
    arrow.lineTo(6.3, 4.6);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 100, 40), 0.5));
    p.setBrush(vertical(1, 8.6, QColor(110, 210, 110), QColor(40, 150, 60)));
    p.drawPath(arrow);
}

// Builds the outline from 16 short arcs' end points. Even steps sit at the full radius (teeth) and
// odd steps at 0.74 of it (gaps). Straight lines between neighbouring steps form the tooth sides.
// For outer 7, tips are at 7, roots at 5.18, and the hole radius is 2.1.
void gear(QPainter& p, const QPointF& c, double outer, const QColor& fill, const QColor& hole) {
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Each step is centred on i·π/8 and spans ±π/20 around it. For i = 0 that runs from about
        // −9° to +9°, which leaves sloped flanks between the steps.
        const double a0 = (i * M_PI) / teeth - M_PI / (teeth * 2.5);
        const double a1 = (i * M_PI) / teeth + M_PI / (teeth * 2.5);
        const double r = i % 2 == 0 ? outer : outer * 0.74;
        const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
        const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        // The first point starts the path; every later point connects to the previous step, and
        // closeSubpath joins the last step back to the first.
        if (i == 0) {
            path.moveTo(p0);
        } else {
            path.lineTo(p0);
        }
        path.lineTo(p1);
    }
    path.closeSubpath();
    // The outline uses the fill colour darkened to 1/1.5 of its value, so each gear colour gets a
    // matching edge.
    p.setPen(QPen(fill.darker(150), 0.5));
    p.setBrush(fill);
    p.drawPath(path);
    p.setBrush(hole);
    p.drawEllipse(c, outer * 0.3, outer * 0.3);
}

void setup(QPainter& p) {
    gear(p, QPointF(8, 8), 7, QColor(120, 130, 145), QColor(235, 238, 242));
}

void download(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(1, 15, QColor(80, 160, 240), QColor(30, 100, 200)));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QPainterPath arrow;
    arrow.moveTo(6.8, 3.5);
    arrow.lineTo(9.2, 3.5);
    arrow.lineTo(9.2, 7.5);
    arrow.lineTo(11.5, 7.5);
    arrow.lineTo(8, 11);
    arrow.lineTo(4.5, 7.5);
    arrow.lineTo(6.8, 7.5);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.drawRect(QRectF(4.5, 11.6, 7, 1.2));
}

// The title bar is a gradient strip just inside the window's 1 unit rounded frame.
void setupWindow(QPainter& p) {
    // A program window with a box: a Windows Installer package.
    p.setPen(QPen(QColor(70, 90, 120), 0.5));
    p.setBrush(QColor(250, 251, 253));
    p.drawRoundedRect(QRectF(1, 2, 14, 12), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(2, 5, QColor(90, 140, 220), QColor(50, 100, 190)));
    p.drawRect(QRectF(1.3, 2.3, 13.4, 2.6));
    // Reuses package at half size: its 16 unit box becomes 8 by 8, from (4.5, 5.2) to (12.5,
    // 13.2), inside the window body. save and restore keep that scale from reaching later drawing.
    p.save();
    p.translate(4.5, 5.2);
    p.scale(0.5, 0.5);
    package(p);
    p.restore();
}

void portable(QPainter& p) {
    // A memory stick.
    p.save();
    // The stick is drawn around the origin after moving it to the centre and turning it by −45°.
    // Every rectangle below is therefore in the turned coordinates, gradients included.
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(QPen(QColor(60, 60, 70), 0.5));
    p.setBrush(QColor(200, 204, 210));
    p.drawRect(QRectF(-2.2, -7.5, 4.4, 3.5));
    p.setBrush(vertical(-4, 7, QColor(120, 110, 220), QColor(70, 60, 170)));
    // The body starts at y −4.2, overlapping the metal plug that ends at −4, so no gap shows
    // between them.
    p.drawRoundedRect(QRectF(-3.2, -4.2, 6.4, 11.5), 1.2, 1.2);
    p.setBrush(QColor(60, 60, 70));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(-1.2, -6.8, 0.8, 0.8));
    p.drawRect(QRectF(0.4, -6.8, 0.8, 0.8));
    p.restore();
}

void tick(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(1, 15, QColor(90, 200, 90), QColor(30, 140, 50)));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    // Round caps and joins keep the 2 unit white tick soft at its ends and corner on the small
    // disc.
    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(4.5, 8.2);
    path.lineTo(7, 10.7);
    path.lineTo(11.6, 5.4);
    p.drawPath(path);
}

void cross(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(1, 15, QColor(240, 90, 80), QColor(190, 30, 30)));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
    p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
}

void warning(QPainter& p) {
    QPainterPath tri;
    tri.moveTo(8, 1.2);
    tri.lineTo(15.2, 14.3);
    tri.lineTo(0.8, 14.3);
    tri.closeSubpath();
    // Round joins soften the three corners of the outline.
    p.setPen(QPen(QColor(180, 120, 0), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(1, 14, QColor(255, 222, 90), QColor(245, 180, 20)));
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 0));
    p.drawRoundedRect(QRectF(7.2, 5, 1.6, 5.2), 0.7, 0.7);
    p.drawEllipse(QPointF(8, 12), 0.95, 0.95);
}

// White glyphs for the application logos, in a 16 by 16 box.
using Glyph = std::function<void(QPainter&)>;

// Every outlined logo glyph uses this round-capped white pen; only the width differs.
QPen whitePen(double width) {
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The position of each lambda in the list matters. logo picks one by n modulo the list size (14
// entries). colouredGlyph(3) and list[3] take the chat bubble, colouredGlyph(10) the envelope, and
// list[0] the play triangle.
std::vector<Glyph> glyphs() {
    std::vector<Glyph> list;
    list.push_back([](QPainter& p) { // play
        QPainterPath t;
        t.moveTo(6, 4.5);
        t.lineTo(12, 8);
        t.lineTo(6, 11.5);
        t.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(t);
    });
    list.push_back([](QPainter& p) { // globe
        p.setPen(whitePen(1.1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 4.6, 4.6);
        p.drawEllipse(QPointF(8, 8), 2.0, 4.6);
        p.drawLine(QPointF(3.4, 8), QPointF(12.6, 8));
    });
    list.push_back([](QPainter& p) { // note
        p.setPen(whitePen(1.2));
        p.drawLine(QPointF(10.5, 3.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 3.5), QPointF(13, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8.6, 11), 2.2, 1.7);
    });
    list.push_back([](QPainter& p) { // chat bubble
        QPainterPath b;
        b.addRoundedRect(QRectF(3, 3.5, 10, 7), 2.2, 2.2);
        b.moveTo(5.5, 10);
        b.lineTo(5, 13);
        b.lineTo(8.5, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // QPainterPath fills with the odd-even rule by default, so where the tail overlaps the
        // rounded box it would leave a hole. simplified merges them into one outline first.
        p.drawPath(b.simplified());
    });
    list.push_back([](QPainter& p) { // shield
        QPainterPath s;
        s.moveTo(8, 2.8);
        s.lineTo(12.5, 4.5);
        s.cubicTo(12.5, 9, 10.5, 11.8, 8, 13.3);
        s.cubicTo(5.5, 11.8, 3.5, 9, 3.5, 4.5);
        s.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(s);
    });
    list.push_back([](QPainter& p) { // lightning
        QPainterPath s;
        s.moveTo(9.5, 2.5);
        s.lineTo(4.5, 9);
        s.lineTo(7.8, 9);
        s.lineTo(6.5, 13.5);
        s.lineTo(11.5, 7);
        s.lineTo(8.2, 7);
        s.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(s);
    });
    list.push_back([](QPainter& p) { // code
        p.setPen(whitePen(1.3));
        p.setBrush(Qt::NoBrush);
        QPainterPath l;
        l.moveTo(6, 5);
        l.lineTo(3.5, 8);
        l.lineTo(6, 11);
        l.moveTo(10, 5);
        l.lineTo(12.5, 8);
        l.lineTo(10, 11);
        p.drawPath(l);
        p.drawLine(QPointF(9, 4.5), QPointF(7, 11.5));
    });
    list.push_back([](QPainter& p) { // camera
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath body;
        body.addRoundedRect(QRectF(3, 5.5, 10, 7), 1.5, 1.5);
        body.addRect(QRectF(6, 4.2, 4, 2));
        QPainterPath lens;
        lens.addEllipse(QPointF(8, 9), 2.2, 2.2);
        // The body and the viewfinder bump are merged, then the lens circle is cut out, so the
        // tile colour shows through the lens.
        p.drawPath(body.simplified().subtracted(lens));
    });
    list.push_back([](QPainter& p) { // star
        QPainterPath s;
        // Ten points alternate between radius 5.2 and 2.2, starting at −π/2 (straight up, since y
        // grows downward) and stepping 36°. That gives five tips and five notches.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 == 0 ? 5.2 : 2.2;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(8 + r * std::cos(a), 8.4 + r * std::sin(a));
            i == 0 ? s.moveTo(pt) : s.lineTo(pt);
        }
        s.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(s);
    });
    list.push_back([](QPainter& p) { // cloud
        QPainterPath c;
        c.addEllipse(QPointF(6, 9.2), 2.6, 2.6);
        c.addEllipse(QPointF(9, 7.6), 3.2, 3.2);
        c.addEllipse(QPointF(11.4, 9.6), 2.2, 2.2);
        c.addRect(QRectF(6, 9.2, 5.4, 2.6));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Three circles and a rectangle are merged into one cloud outline. Without that, the
        // odd-even rule would punch holes where they overlap.
        p.drawPath(c.simplified());
    });
    list.push_back([](QPainter& p) { // envelope
        p.setPen(whitePen(1.1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 4.5, 10, 7), 0.8, 0.8);
        QPainterPath v;
        v.moveTo(3.3, 5);
        v.lineTo(8, 8.6);
        v.lineTo(12.7, 5);
        p.drawPath(v);
    });
    list.push_back([](QPainter& p) { // brush / pen
        // The pen body and its tip are drawn upright around the origin, then turned 45° about the
        // box centre (8, 8).
        p.save();
        p.translate(8, 8);
        p.rotate(45);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(-1.4, -6, 2.8, 8), 0.6, 0.6);
        QPainterPath tip;
        tip.moveTo(-1.4, 2.6);
        tip.lineTo(1.4, 2.6);
        tip.lineTo(0, 5.6);
        tip.closeSubpath();
        p.drawPath(tip);
        p.restore();
    });
    list.push_back([](QPainter& p) { // terminal
        p.setPen(whitePen(1.2));
        p.setBrush(Qt::NoBrush);
        QPainterPath l;
        l.moveTo(4, 5);
        l.lineTo(7, 8);
        l.lineTo(4, 11);
        p.drawPath(l);
        p.drawLine(QPointF(8.5, 11), QPointF(12, 11));
    });
    list.push_back([](QPainter& p) { // heart
        QPainterPath h;
        h.moveTo(8, 12.8);
        h.cubicTo(2, 8.6, 3, 3.4, 8, 5.6);
        h.cubicTo(13, 3.4, 14, 8.6, 8, 12.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(h);
    });
    return list;
}

// A logo: a tile of one hue with a glyph or a letter; the tile's shape varies too.
void logo(QPainter& p, int n, const std::vector<Glyph>& glyphList) {
    // Stepping the hue by 47° spreads neighbouring logos apart: n = 0 gives 10°, n = 1 gives 57°,
    // n = 8 gives 386 mod 360 = 26°. light and dark share the hue and form the tile's vertical
    // gradient.
    const int hue = (n * 47 + 10) % 360;
    const QColor light = QColor::fromHsv(hue, 170, 235);
    const QColor dark = QColor::fromHsv(hue, 235, 170);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(1, 15, light, dark));
    // The tile shape changes every three logos: n 0–2 are rounded squares, 3–5 circles, 6–8 nearly
    // square, then the cycle repeats from n = 9.
    const int shape = (n / 3) % 3;
    const QRectF tile(1, 1, 14, 14);
    if (shape == 0) {
        p.drawRoundedRect(tile, 3.2, 3.2);
    } else if (shape == 1) {
        p.drawEllipse(tile);
    } else {
        p.drawRoundedRect(tile, 1.5, 1.5);
    }
    // Mostly glyphs; every third logo a letter for variety.
    if (n % 3 == 2) {
        const QString letters = QStringLiteral("ABCDEFGHKMNPRSTVWZ");
        // The box is 0.5 taller than the tile, which sets the vertically centred letter slightly
        // lower.
        text(p, QRectF(1, 1, 14, 14.5), letters.mid((n / 3) % letters.size(), 1), 10.5, Qt::white);
    } else {
        glyphList[static_cast<std::size_t>(n) % glyphList.size()](p);
    }
}

void imageList() {
    // Strip positions 0 to 10 hold these symbols in exactly this order.
    const std::vector<Draw> symbols = {folderOpen,  archive,  package, installer, setup,  download,
                                       setupWindow, portable, tick,    cross,     warning};
    const auto glyphList = glyphs();
    // The 53 cells are 11 symbols followed by 42 logos, making a strip 848 pixels wide.
    constexpr int count = 53;
    QImage strip(16 * count, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < count; ++i) {
        // Each cell is rendered on its own with 4 times supersampling and then copied to x = i·16.
        // Logo cells pass i − 11, so the first logo is n = 0.
        const QImage one = i < static_cast<int>(symbols.size())
                               ? render(16, 16, symbols[static_cast<std::size_t>(i)])
                               : render(16, 16, [&](QPainter& q) { logo(q, i - 11, glyphList); });
        p.drawImage(i * 16, 0, one);
    }
    // Painting on the strip must be ended before it is saved.
    p.end();
    save(strip, QStringLiteral("imagelist1.png"));
}

// ---------------------------------------------------------------------------------
// Pictures of the main window.

void shoppingBag(QPainter& p) {
    // In a 64 by 64 box.
    p.setPen(QPen(QColor(30, 70, 160), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(21, 6, 22, 22), 0, 180 * 16);
    p.drawLine(QPointF(21, 17), QPointF(21, 24));
    p.drawLine(QPointF(43, 17), QPointF(43, 24));
    QPainterPath bag;
    bag.moveTo(10, 20);
    bag.lineTo(54, 20);
    bag.lineTo(57, 58);
    bag.quadTo(57, 61, 54, 61);
    bag.lineTo(10, 61);
    bag.quadTo(7, 61, 7, 58);
    bag.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(20, 61, QColor(87, 130, 242), QColor(40, 84, 200)));
    p.drawPath(bag);
    // A faint white band across the top of the bag, alpha 40 of 255.
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRect(QRectF(10, 20, 44, 6));
    p.setBrush(QColor(20, 50, 130));
    p.drawEllipse(QPointF(21, 26), 2.2, 2.2);
    p.drawEllipse(QPointF(43, 26), 2.2, 2.2);
    // These short strokes from y 24 to 26 are drawn after the bag and its holes, so the handle
    // appears to pass in front of the bag into the holes.
    p.setPen(QPen(QColor(30, 70, 160), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(21, 24), QPointF(21, 26));
    p.drawLine(QPointF(43, 24), QPointF(43, 26));
    // A download arrow on the bag.
    QPainterPath arrow;
    arrow.moveTo(28.5, 31);
    arrow.lineTo(35.5, 31);
    arrow.lineTo(35.5, 40);
    arrow.lineTo(41, 40);
    arrow.lineTo(32, 50);
    arrow.lineTo(23, 40);
    arrow.lineTo(28.5, 40);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.drawRoundedRect(QRectF(22, 52.5, 20, 3), 1.5, 1.5);
}

// A round "people" symbol: the community.
void people(QPainter& p, const QPointF& c, double size, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The figure is designed in a 16 unit box, and k maps it to `size`. For size 20, k = 1.25, so
    // the middle person's head has radius 2.875, centred 2.125 above c, and its body is 10 by
    // 6.25, starting 1.875 below c.
    const double k = size / 16.0;
    // person fills with whatever brush is current, which is why the brush is set before each group
    // of calls.
    auto person = [&](double dx, double dy, double s) {
        p.drawEllipse(QPointF(c.x() + dx * k, c.y() + (dy - 3.2 * s) * k), 2.3 * s * k,
                      2.3 * s * k);
        QPainterPath body;
        body.addRoundedRect(QRectF(c.x() + (dx - 4 * s) * k, c.y() + dy * k, 8 * s * k, 5 * s * k),
                            2.5 * s * k, 2.5 * s * k);
        p.drawPath(body);
    };
    // The two side people are drawn first, at 75% opacity and 0.8 size. The full-colour middle one
    // comes last so it overlaps them.
    QColor back = color;
    back.setAlphaF(0.75);
    p.setBrush(back);
    person(-4.2, 0.6, 0.8);
    person(4.2, 0.6, 0.8);
    p.setBrush(color);
    person(0, 1.5, 1.0);
}

void communityBanner(QPainter& p) {
    // 261 by 40.
    QPainterPath box;
    // The box is inset by half a unit, so its edge stays within the 261 by 40 picture.
    box.addRoundedRect(QRectF(0.5, 0.5, 260, 39), 6, 6);
    QLinearGradient g(0, 0, 261, 0);
    g.setColorAt(0, QColor(59, 89, 152));
    g.setColorAt(1, QColor(96, 128, 193));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(box);
    p.setBrush(QColor(255, 255, 255, 28));
    // This translucent ellipse extends past the top-right corner. Only the part inside the picture
    // lands, giving a soft highlight.
    p.drawEllipse(QPointF(236, 4), 40, 26);
    p.setBrush(Qt::white);
    // A white disc of radius 14 on the left holds the people symbol, drawn in the banner's own
    // blue.
    p.drawEllipse(QPointF(22, 20), 14, 14);
    people(p, QPointF(22, 21.5), 20, QColor(59, 89, 152));
    // The title and subtitle boxes are both left-aligned at x 44 and stacked at y 4–21 and y
    // 20–35.
    text(p, QRectF(44, 4, 212, 17), QStringLiteral("Comunidad Lumbrix"), 13, Qt::white, true,
         Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(44, 20, 212, 15), QStringLiteral("Únete, pregunta y comparte programas"), 10,
         QColor(225, 232, 248), false, Qt::AlignLeft | Qt::AlignVCenter);
}

void groupButtonPicture(QPainter& p) {
    // 20 by 20, white on the styled button.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 1, 18, 18), 4, 4);
    // people at size 15 (k = 0.9375) fits inside the 18 unit white rounded square.
    people(p, QPointF(10, 11), 15, QColor(59, 89, 152));
}

// The four command buttons, 24 by 24.
void clearPicture(QPainter& p) {
    // An eraser.
    p.save();
    // The eraser is drawn around the centre (12, 12) and turned −40°. The pink part spans x −2 to
    // 8 and the white sleeve x −9 to −1.5, so they overlap by half a unit. The white part is drawn
    // last and lies on top.
    p.translate(12, 12);
    p.rotate(-40);
    p.setPen(QPen(QColor(120, 60, 70), 0.8));
    p.setBrush(vertical(-5, 5, QColor(255, 140, 150), QColor(225, 80, 100)));
    p.drawRoundedRect(QRectF(-2, -5, 10, 10), 1.5, 1.5);
    p.setBrush(vertical(-5, 5, QColor(250, 250, 252), QColor(205, 210, 220)));
    p.drawRoundedRect(QRectF(-9, -5, 7.5, 10), 1.5, 1.5);
    p.restore();
    // After restore, the baseline is drawn in unrotated picture coordinates along y 21.
    p.setPen(QPen(QColor(150, 155, 165), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 21), QPointF(20, 21));
}

void selectAllPicture(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        // Rows start at y 2.5, 9.5 and 16.5. At 5.5 tall, the last ends at 22, inside the 24 unit
        // picture.
        const double y = 2.5 + i * 7;
        p.setPen(QPen(QColor(40, 120, 60), 0.8));
        p.setBrush(vertical(y, y + 5.5, QColor(120, 215, 120), QColor(50, 160, 70)));
        p.drawRoundedRect(QRectF(2, y, 5.5, 5.5), 1, 1);
        p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath t;
        t.moveTo(3.2, y + 2.9);
        t.lineTo(4.4, y + 4.1);
        t.lineTo(6.4, y + 1.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(t);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 120, 135));
        p.drawRoundedRect(QRectF(10, y + 1.8, 12, 2), 1, 1);
    }
}

void closePicture(QPainter& p) {
    // A door with an arrow out.
    p.setPen(QPen(QColor(90, 70, 50), 0.8));
    p.setBrush(vertical(2, 22, QColor(200, 150, 100), QColor(160, 110, 65)));
    p.drawRect(QRectF(3, 2, 11, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 230, 150));
    p.drawEllipse(QPointF(11.5, 12.5), 1, 1);
    QPainterPath arrow;
    // The arrow starts at x 12, over the door's right edge at 14, and reaches x 22.5, so it reads
    // as leaving the door.
    arrow.moveTo(12, 10.5);
    arrow.lineTo(17, 10.5);
    arrow.lineTo(17, 7.5);
    arrow.lineTo(22.5, 12);
    arrow.lineTo(17, 16.5);
    arrow.lineTo(17, 13.5);
    arrow.lineTo(12, 13.5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(170, 30, 30), 0.6));
    p.setBrush(vertical(7, 17, QColor(245, 95, 85), QColor(200, 40, 40)));
    p.drawPath(arrow);
}

void installPicture(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(1, 23, QColor(90, 200, 100), QColor(30, 140, 60)));
    p.drawEllipse(QRectF(1, 1, 22, 22));
    QPainterPath arrow;
    arrow.moveTo(10, 5);
    arrow.lineTo(14, 5);
    arrow.lineTo(14, 11);
    arrow.lineTo(17.5, 11);
    arrow.lineTo(12, 16.5);
    arrow.lineTo(6.5, 11);
    arrow.lineTo(10, 11);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.drawRoundedRect(QRectF(6.5, 17.5, 11, 1.8), 0.9, 0.9);
}

// ---------------------------------------------------------------------------------
// Pictures of the about window.

void makerLogo(QPainter& p) {
    // 79 by 80: a rounded badge with the maker's initial.
    QRadialGradient g(QPointF(30, 25), 60);
    g.setColorAt(0, QColor(120, 160, 255));
    g.setColorAt(1, QColor(40, 70, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 75, 76), 18, 18);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(20, 10), 40, 22);
    // At size 50 the 20 px font is scaled by 2.5. The letter's box overlaps the name's box
    // (56–74), which is drawn afterwards.
    text(p, QRectF(2, 4, 75, 60), QStringLiteral("L"), 50, Qt::white);
    text(p, QRectF(2, 56, 75, 18), QStringLiteral("LUMBRIX"), 10.5, QColor(225, 235, 255));
}

void copyPicture(QPainter& p) {
    // 16 by 16: two sheets.
    p.setPen(QPen(QColor(90, 100, 120), 0.8));
    p.setBrush(QColor(225, 230, 240));
    p.drawRoundedRect(QRectF(2, 1.5, 8.5, 10), 1, 1);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5.5, 4.5, 8.5, 10), 1, 1);
    p.setPen(QPen(QColor(150, 160, 180), 0.8));
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(7, 7.2 + i * 2.2), QPointF(12.5, 7.2 + i * 2.2));
    }
}

// A contact card: 146 by 60, an icon on the left and two lines of text.
void contactCard(QPainter& p, const QColor& a, const QColor& b, const QString& title,
                 const QString& subtitle, const std::function<void(QPainter&)>& icon) {
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(0, 60, a, b));
    p.drawRoundedRect(QRectF(0.5, 0.5, 145, 59), 9, 9);
    p.setBrush(QColor(255, 255, 255, 36));
    p.drawEllipse(QPointF(130, 0), 40, 24);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(29, 30), 19, 19);
    p.save();
    p.translate(17, 18);
    p.scale(1.5, 1.5);
    icon(p);
    p.restore();
    text(p, QRectF(53, 11, 90, 20), title, 13, Qt::white, true, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(53, 30, 90, 18), subtitle, 9.5, QColor(255, 255, 255, 220), false,
         Qt::AlignLeft | Qt::AlignVCenter);
}

// Coloured glyphs for the white circle of a card, in a 16 by 16 box.
Draw colouredGlyph(int index, const QColor& color) {
    // Renders the white glyph at 16 by 16, scales it to 64 by 64, tints it, and draws it back into
    // a 16 unit box. The glyph list is rebuilt on every draw. index must be within the list.
    return [index, color](QPainter& p) {
        QImage white = render(16, 16, glyphs()[static_cast<std::size_t>(index)], 4);
        // Cards are rendered at scale 2 and the icon at 1.5, so this 16 unit box covers 48 canvas
        // pixels. The 64 pixel image is reduced into it.
        QImage big = white.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter tint(&big);
        // SourceIn keeps the glyph's alpha and replaces its colour with `color`, so the white
        // shape becomes a coloured one with the same soft edges.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(big.rect(), color);
        tint.end();
        p.drawImage(QRectF(0, 0, 16, 16), big);
    };
}

void phoneGlyph(QPainter& p, const QColor& color) {
    // A handset.
    QPainterPath h;
    h.moveTo(4.5, 3);
    h.cubicTo(3, 4, 3, 6, 4.5, 8.5);
    h.cubicTo(6.5, 11.5, 8.5, 13, 11.5, 13.4);
    h.lineTo(13, 11.4);
    h.lineTo(10.8, 9.6);
    h.lineTo(9.6, 10.8);
    h.cubicTo(8, 10, 6.5, 8.5, 5.6, 6.8);
    h.lineTo(6.8, 5.6);
    h.lineTo(5.4, 3);
    h.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(h);
}

// The glyph is scaled by 2 from (8, 8), so its 16 unit box covers 8–40, centred in the 48 pixel
// tile.
void socialTile(QPainter& p, const QColor& a, const QColor& b, const Draw& glyph) {
    // 48 by 48.
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(0, 48, a, b));
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 11, 11);
    p.save();
    p.translate(8, 8);
    p.scale(2, 2);
    glyph(p);
    p.restore();
}

void groupPicture(QPainter& p) {
    // 471 by 300: an invitation to the maker's group.
    QLinearGradient g(0, 0, 471, 300);
    g.setColorAt(0, QColor(59, 89, 152));
    g.setColorAt(1, QColor(120, 150, 215));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 470, 299), 14, 14);
    p.setBrush(QColor(255, 255, 255, 22));
    // Two large translucent ellipses hang past the corners and are cut off by the picture's edge.
    p.drawEllipse(QPointF(420, 40), 140, 110);
    p.drawEllipse(QPointF(30, 290), 120, 80);
    // A crowd of people in a white card.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(235, 100), 62, 62);
    // At size 90, k = 5.625. The group is centred 8 below the white disc's centre, so the bodies
    // sit in the lower part of the disc.
    people(p, QPointF(235, 108), 90, QColor(59, 89, 152));
    text(p, QRectF(20, 178, 431, 40), QStringLiteral("Grupo Lumbrix"), 30, Qt::white);
    text(p, QRectF(20, 218, 431, 26),
         QStringLiteral("Programas gratis, ayuda y novedades cada semana"), 15,
         QColor(230, 236, 250), false);
    p.setBrush(QColor(255, 255, 255));
    // A corner radius of 17, half the 34 unit height, makes the ends fully round. The label uses
    // the same rectangle, so it is centred on the button.
    p.drawRoundedRect(QRectF(160, 252, 151, 34), 17, 17);
    text(p, QRectF(160, 252, 151, 34), QStringLiteral("Unirme ahora"), 15, QColor(59, 89, 152));
}

void shortVideoPicture(QPainter& p) {
    // 470 by 179.
    QLinearGradient g(0, 0, 470, 0);
    g.setColorAt(0, QColor(30, 30, 40));
    g.setColorAt(1, QColor(70, 30, 80));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 469, 178), 14, 14);
    // Three phone screens.
    const QColor colors[] = {QColor(255, 70, 110), QColor(60, 220, 230), QColor(255, 190, 60)};
    for (int i = 0; i < 3; ++i) {
        // The screens start at x 24, 76 and 128. The middle one starts higher (y 16) and is 12
        // taller (92), so all three end at y 108.
        const QRectF screen(24 + i * 52, 22 + (i == 1 ? -6 : 6), 44, 80 + (i == 1 ? 12 : 0));
        p.setBrush(vertical(screen.top(), screen.bottom(), colors[i], colors[i].darker(170)));
        p.drawRoundedRect(screen, 7, 7);
        QPainterPath t;
        const QPointF c = screen.center();
        // The play triangle is built around each screen's centre, pointing right with its tip 9
        // units past centre.
        t.moveTo(c.x() - 6, c.y() - 8);
        t.lineTo(c.x() + 9, c.y());
        t.lineTo(c.x() - 6, c.y() + 8);
        t.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawPath(t);
    }
    text(p, QRectF(190, 34, 270, 40), QStringLiteral("@lumbrix"), 30, Qt::white, true,
         Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(190, 76, 270, 24), QStringLiteral("Trucos y programas en un minuto"), 14,
         QColor(230, 220, 240), false, Qt::AlignLeft | Qt::AlignVCenter);
    p.setBrush(QColor(255, 70, 110));
    // A radius of 16 on a 32 tall button gives round ends, as with the group picture's button.
    p.drawRoundedRect(QRectF(190, 118, 120, 32), 16, 16);
    text(p, QRectF(190, 118, 120, 32), QStringLiteral("Seguir"), 15, Qt::white);
}

void donationPicture(QPainter& p) {
    // 113 by 64: a cup of coffee.
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(0, 64, QColor(255, 214, 90), QColor(245, 170, 30)));
    p.drawRoundedRect(QRectF(0.5, 0.5, 112, 63), 10, 10);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 20, 22, 24), 4, 4);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    // A 3 unit white ring at x 35 overlaps the cup's right edge at 34 and forms the handle.
    p.drawEllipse(QPointF(35, 31), 5, 6);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::SolidLine, Qt::RoundCap));
    // Each steam wisp is the left half of a small ellipse: it starts at 90° (top) and sweeps 180°
    // counterclockwise to the bottom.
    p.drawArc(QRectF(16, 9, 6, 10), 90 * 16, 180 * 16);
    p.drawArc(QRectF(23, 9, 6, 10), 90 * 16, 180 * 16);
    text(p, QRectF(46, 12, 64, 20), QStringLiteral("Invítame"), 12.5, QColor(90, 50, 0));
    text(p, QRectF(46, 31, 64, 20), QStringLiteral("un café"), 12.5, QColor(90, 50, 0));
}

// A contact sheet of every picture, the small ones enlarged, to look at them at once.
void writePreview(const QString& path) {
    // The sheet has three bands: the strip enlarged 3 times, the strip at actual size, then every
    // other picture from y 250 downward.
    QImage sheet(1000, 1100, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    // The strip is read back from disk rather than redrawn, so this depends on imageList having
    // saved it.
    const QImage strip(outputFolder + "/imagelist1.png");
    for (int i = 0; i < 53; ++i) {
        const QImage one = strip.copy(i * 16, 0, 16, 16);
        // There are 18 cells per row with a 54 pixel pitch, shown at 48 pixels (3 times). The 53
        // cells take rows 0–2 and end at y 166. The actual-size copies sit in rows at y 175, 195
        // and 215.
        p.drawImage(QRect(10 + (i % 18) * 54, 10 + (i / 18) * 54, 48, 48), one);
        p.drawImage(QPoint(10 + (i % 18) * 54, 175 + (i / 18) * 20), one);
    }
    int x = 10;
    int y = 250;
    int rowHeight = 0;
    // Only files ending in .png are taken, in name order. The strip is skipped because it is
    // already shown above.
    const QStringList names = QDir(outputFolder).entryList({"*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (name == "imagelist1.png") {
            continue;
        }
        const QImage image(outputFolder + "/" + name);
        // Row wrapping: if the next picture would pass x 990, it starts at x 10 below the tallest
        // picture of the finished row, plus a 10 pixel gap.
        if (x + image.width() > 990) {
            x = 10;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        p.drawImage(x, y, image);
        x += image.width() + 10;
        rowHeight = std::max(rowHeight, image.height());
    }
    p.end();
    sheet.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    // This must be set before QGuiApplication is built, because the platform is picked at
    // construction. The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before fonts are used by text.
    QGuiApplication app(argc, argv);
    // The first argument names the output folder. Without it, the folder is relative to the
    // working directory.
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images");
    // Creates the folder and any missing parents. A failure here only shows up later, when save
    // cannot write and exits.
    QDir().mkpath(outputFolder);

    // The strip comes first because writePreview at the end reads it back from the folder.
    imageList();
    save(render(64, 64, shoppingBag), QStringLiteral("store_logo.png"));
    // Large pictures are rendered at scale 2 instead of 4. For example, the banner is drawn on 522
    // by 80 pixels before being reduced to 261 by 40.
    save(render(261, 40, communityBanner, 2), QStringLiteral("community_banner.png"));
    save(render(20, 20, groupButtonPicture), QStringLiteral("group_button.png"));
    save(render(24, 24, clearPicture), QStringLiteral("button_clear.png"));
    save(render(24, 24, selectAllPicture), QStringLiteral("button_select_all.png"));
    save(render(24, 24, closePicture), QStringLiteral("button_close.png"));
    save(render(24, 24, installPicture), QStringLiteral("button_install.png"));

    save(render(79, 80, makerLogo, 2), QStringLiteral("maker_logo.png"));
    save(render(16, 16, copyPicture), QStringLiteral("copy.png"));
    // Each base colour sets both the card gradient (lighter by 15%, darker by 20%) and the tint of
    // its icon.
    const QColor chatBlue(40, 150, 230);
    const QColor phoneGreen(40, 180, 90);
    const QColor mailRed(220, 70, 60);
    save(render(
             146, 60,
             [&](QPainter& p) {
                 contactCard(p, chatBlue.lighter(115), chatBlue.darker(120), QStringLiteral("Chat"),
                             QStringLiteral("Escríbeme"), colouredGlyph(3, chatBlue));
             },
             2),
         QStringLiteral("contact_chat.png"));
    save(render(
             146, 60,
             [&](QPainter& p) {
                 contactCard(p, phoneGreen.lighter(115), phoneGreen.darker(120),
                             QStringLiteral("Teléfono"), QStringLiteral("Chat por número"),
                             [&](QPainter& q) { phoneGlyph(q, phoneGreen); });
             },
             2),
         QStringLiteral("contact_phone.png"));
    save(render(
             146, 60,
             [&](QPainter& p) {
                 contactCard(p, mailRed.lighter(115), mailRed.darker(120), QStringLiteral("Correo"),
                             QStringLiteral("Envíame un e-mail"), colouredGlyph(10, mailRed));
             },
             2),
         QStringLiteral("contact_mail.png"));
    save(render(113, 64, donationPicture, 2), QStringLiteral("donation.png"));
    // One list serves the social tiles: index 3 is the chat bubble and index 0 the play triangle.
    const auto list = glyphs();
    save(render(48, 48,
                [&](QPainter& p) {
                    // people at size 14 with centre (8, 9) fits the 16 unit box the tile scales by
                    // 2.
                    socialTile(p, QColor(96, 128, 193), QColor(59, 89, 152),
                               [&](QPainter& q) { people(q, QPointF(8, 9), 14, Qt::white); });
                }),
         QStringLiteral("social.png"));
    save(render(48, 48,
                [&](QPainter& p) {
                    socialTile(p, QColor(90, 190, 245), QColor(30, 140, 210), list[3]);
                }),
         QStringLiteral("microblog.png"));
    save(render(48, 48,
                [&](QPainter& p) {
                    socialTile(p, QColor(250, 80, 70), QColor(200, 20, 20), list[0]);
                }),
         QStringLiteral("video_channel.png"));
    save(render(471, 300, groupPicture, 2), QStringLiteral("group.png"));
    save(render(470, 179, shortVideoPicture, 2), QStringLiteral("short_video.png"));
    // An optional second argument names where the preview sheet is written.
    if (argc > 2) {
        writePreview(QString::fromLocal8Bit(argv[2]));
    }
    return 0;
}

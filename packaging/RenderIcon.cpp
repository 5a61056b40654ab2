// Renders the project's icons to PNG at build time. The icons are plain SVG of rounded
// rectangles and polylines on a 64-unit canvas, and this reads just that subset, so the PNGs are
// the SVGs' own pictures without an SVG library.
//   orvalis-render-icon ICON.svg OUT.png SIZE
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QXmlStreamReader>

#include <cstdio>

namespace {
double Number(const QXmlStreamAttributes& a, const char* name) {
    return a.value(QLatin1String(name)).toDouble();
}

bool Render(const QString& svg, const QString& png, int size, QString& error) {
    QFile in(svg);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(u' ');
            const double width = box.size() == 4 ? box[2].toDouble() : 64;
            painter.scale(size / width, size / width);
            continue;
        }
        if (xml.name() == QLatin1String("rect")) {
            QPainterPath path;
            const double r = Number(a, "rx");
            path.addRoundedRect(
                QRectF(Number(a, "x"), Number(a, "y"), Number(a, "width"), Number(a, "height")), r,
                r);
            painter.fillPath(path, QColor(a.value(QLatin1String("fill")).toString()));
        } else if (xml.name() == QLatin1String("polyline")) {
            QPolygonF line;
            for (const QString& point :
                 a.value(QLatin1String("points")).toString().split(u' ', Qt::SkipEmptyParts))
                line << QPointF(point.section(u',', 0, 0).toDouble(),
                                point.section(u',', 1, 1).toDouble());
            QPen pen(QColor(a.value(QLatin1String("stroke")).toString()),
                     Number(a, "stroke-width"));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawPolyline(line);
        }
    }
    painter.end();
    if (xml.hasError()) {
        error = xml.errorString();
        return false;
    }
    if (!image.save(png, "PNG")) {
        error = QStringLiteral("cannot write ") + png;
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || args[3].toInt() <= 0) {
        std::fprintf(stderr, "usage: orvalis-render-icon ICON.svg OUT.png SIZE\n");
        return 2;
    }
    QString error;
    if (!Render(args[1], args[2], args[3].toInt(), error)) {
        std::fprintf(stderr, "orvalis-render-icon: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

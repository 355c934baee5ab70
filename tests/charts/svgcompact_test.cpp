// The compact SVG drawing: what Qt's SVG generator writes, rewritten short, must draw the same in an
// independent renderer and keep its texts; anything else is left as it is.
#include "charts/svgcompact.h"
#include "support/picturereaders.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::readerOutput;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

const QSize kSize(680, 392);

// What a chart draws, with the generator's ways of writing it: many thin lines of a few styles
// (cosmetic, dotted, thick and dashed), a light translucent fill, texts moved and turned, a
// background, all at coordinates that are not whole pixels.
std::string qtDrawing()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(kSize);
        svg.setViewBox(QRect(QPoint(0, 0), kSize));
        svg.setResolution(96);
        svg.setTitle(QStringLiteral("Plot A&amp;&lt;1&gt; - species SM"));
        QPainter painter(&svg);
        painter.fillRect(QRect(QPoint(0, 0), kSize), Qt::white);
        QPen grid(QColor(200, 200, 200), 0, Qt::DotLine);
        painter.setPen(grid);
        for (double x = 68.349; x < 660; x += 76.093)
            painter.drawLine(QLineF(x, 351, x, 43));
        painter.setPen(QPen(Qt::black, 0));
        for (double y = 342.255; y > 40; y -= 11.116)
            painter.drawLine(QLineF(51, y, 53, y));
        QPainterPath band;
        band.moveTo(494.466, 195.006);
        for (int i = 1; i <= 10; ++i)
            band.lineTo(494.466 + 15.2186 * i, 195.006 - 3.3 * i);
        for (int i = 10; i >= 0; --i)
            band.lineTo(494.466 + 15.2186 * i, 205.0 + 4.1 * i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 255, 0, 64));
        painter.drawPath(band);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::red, 3.5));
        QPolygonF deads;
        for (int i = 0; i <= 12; ++i)
            deads << QPointF(60.3 + 45.17 * i, 300.77 - (i % 3) * 20.41 - i * 7.3);
        painter.drawPolyline(deads);
        painter.setPen(QPen(Qt::blue, 1.5, Qt::DashLine));
        painter.drawPolyline(deads.translated(0, 30.25));
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        for (int year = 1995, i = 0; year <= 2030; year += 5, ++i) {
            painter.save();
            painter.translate(52.3491 + 76.0925 * i, 354);
            painter.drawText(QPointF(0.75, 11.1406), QString::number(year));
            painter.restore();
        }
        painter.save();
        painter.translate(6, 351);
        painter.rotate(-90);
        painter.drawText(QPointF(66.4219, 11.1563), QStringLiteral("Defoliation & deads [%]"));
        painter.restore();
    }
    return buffer.data().toStdString();
}

QImage rendered(const TempDir &dir, const std::string &name, const std::string &svg)
{
    const fs::path file = dir / (name + ".svg"), png = dir / (name + ".png");
    writeBytes(file, svg);
    EXPECT_EQ(runCommand("rsvg-convert -w 680 -h 392 '" + file.string() + "' -o '" + png.string() + "'"), 0);
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

TEST(CompactSvg, DrawsWhatQtsDrawingDrawsAtAFractionOfItsSize)
{
    TempDir dir;
    const std::string qt = qtDrawing();
    const std::string compact = charts::compactSvg(qt);
    EXPECT_LT(compact.size() * 3, qt.size()) << compact;

    // Well-formed, with the view box and size, the title and every text as they were.
    const fs::path file = dir / "compact.svg";
    writeBytes(file, compact);
    EXPECT_EQ(runCommand("xmllint --noout '" + file.string() + "'"), 0);
    EXPECT_EQ(
        readerOutput("xmllint --xpath 'string(/*[local-name()=\"svg\"]/@viewBox)' '" + file.string() + "'"),
        "0 0 680 392");
    EXPECT_EQ(
        readerOutput("xmllint --xpath 'string(/*[local-name()=\"svg\"]/@width)' '" + file.string() + "'"),
        "179.917mm");
    EXPECT_EQ(testsupport::svgTexts(compact), testsupport::svgTexts(qt));
    EXPECT_NE(compact.find("<title>Plot A&amp;&lt;1&gt; - species SM</title>"), std::string::npos);
    EXPECT_NE(compact.find(">Defoliation &amp; deads [%]</text>"), std::string::npos);

    // The same picture: only the edges of lines moved by less than a tenth of a pixel may differ, and
    // only a little.
    const QImage before = rendered(dir, "qt", qt), after = rendered(dir, "compact", compact);
    ASSERT_EQ(before.size(), kSize);
    ASSERT_EQ(after.size(), kSize);
    int differing = 0, coloured = 0;
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x) {
            const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
            coloured += a != QColor(Qt::white);
            const int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            differing += most > 40;
        }
    EXPECT_GT(coloured, 5000);
    EXPECT_LT(differing, coloured / 100) << differing << " of " << coloured;
}

TEST(CompactSvg, LeavesOtherDrawingsAsTheyAre)
{
    const std::string cases[] = {
        "",
        "<svg><g><g fill=\"none\"><polyline points=\"1,2 3,4\"/>",                         // cut off
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"2\"/></svg>",               // no drawing group
        "<svg><g><g><g><rect width=\"1\" height=\"1\"/></g></g></g></svg>",                // groups in groups
        "<svg><g><g transform=\"rotate(3)\"><text x=\"1\" y=\"2\">a</text></g></g></svg>", // no matrix
        "<svg><g><g><use href=\"#a\"/></g></g></svg>", // an unknown element
    };
    for (const std::string &svg : cases)
        EXPECT_EQ(charts::compactSvg(svg), svg);
}

} // namespace

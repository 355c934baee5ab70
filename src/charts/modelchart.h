// The model chart's fixed look, and its lines drawn in the line settings kept in Graph.ini.
#pragma once

#include "charts/chart.h"
#include "common/graphsettings.h"
#include "model/pictures/modelchart.h"

#include <QColor>
#include <QSize>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace charts {

// The look of the single-plot model chart: axis titles "Year" (values as plain integers, a
// desired increment of 1) and "Defoliation / Deads share [%]", both axes automatic, title font
// Arial bold 12 points (16 pixels on a 96 dpi screen), legend hidden.
void setupModelChart(Chart &chart);

// Colour conversions between the settings' colour reference and Qt; the high byte is not a colour
// and is dropped.
QColor toQColor(common::LineColor color);
common::LineColor toLineColor(const QColor &color);

// A line series on the chart with the title and the colour, pen style and width of `line`.
LineSeries &AddModelLine(Chart &chart, const QString &title, const common::LineSettings &line);

// The share (of 255) of a line's colour in its uncertainty band's fill, laid on white: light enough that
// every curve stays readable over it.
inline constexpr int kBandAlpha = 64;
// The opaque fill of a band around a line of this colour: the colour at kBandAlpha on white. Opaque,
// so that where the bands of many curves overlap they stay as light as one.
QColor bandFill(const QColor &lineColor);

// Adds the model chart's lines in their order, each in the settings of its line type as
// `graphSettings` (the lines of Graph.ini) hold them; a missing setting takes the line type's default
// and is stored there as the line is drawn. The window and fenoris-cli both draw through this.
// A line with a band (see model::ChartLine) also gets an area series from the band's low to its high
// in bandFill of the line's colour; all areas are added before the lines, so they lie under every
// line. With bands the legend is shown with one entry, the first band named by its level ("95 %
// band"), and no line in it; a chart whose legend was shown so hides it again when drawn without.
// Throws common::ConvertError for a stored style or width that is not a number.
void drawModelLines(Chart &chart, const std::vector<model::ChartLine> &lines,
                    std::vector<std::string> &graphSettings);

// The model picture's size (model::PictureSize) in pixels.
QSize modelPictureSize();

// Draws a model picture on a chart set up by setupModelChart: its series are cleared, `title` becomes
// its title, `look` (the look of a chart settings file, when given) is applied with the title kept,
// and the lines are drawn by drawModelLines. The model page, the window's survey report and the
// commands' pictures (`model --picture`, `models`, `report`) all draw through this, so that one
// model comes out the same wherever it is drawn.
void drawModelPicture(Chart &chart, const QStringList &title, const std::vector<model::ChartLine> &lines,
                      std::vector<std::string> &graphSettings, const std::function<void(Chart &)> &look = {});

} // namespace charts

// The SVG drawing of a chart without what Qt's SVG generator repeats.
#pragma once

#include <string>

namespace charts {

// Rewrites a drawing as QSvgGenerator writes it (one group of every style attribute around each few
// elements, coordinates to six digits) so that it looks the same at a fraction of the size: elements
// of the same style share one group that names only what differs from SVG's initial values and
// matters to them (no font on a line, no stroke width where nothing is stroked), a text's translation
// goes into its position, and coordinates keep a tenth of a pixel. A drawing of any other shape (or
// one that is not well-formed) is given back as it is.
std::string compactSvg(const std::string &svg);

} // namespace charts

// The compact form of a chart's SVG drawing.
#include "charts/svgcompact.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace charts {

namespace {

// Names and values as they stand in the drawing, character references and all: they are written back
// as they were read.
using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

struct Node
{
    std::string_view name;
    Attributes attributes;
    std::vector<Node> children;
    std::string_view text;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isSpace);
}

// A reader of the XML the generator writes: elements, attributes and text. A comment, a CDATA
// section, a declaration of a type, an element closed by another name or a document cut off is not
// read (the drawing is then written as it came).
class Reader
{
public:
    explicit Reader(std::string_view xml) : m_xml(xml) {}

    std::optional<Node> document()
    {
        skipSpace();
        if (m_xml.substr(m_at, 5) == "<?xml") {
            const auto end = m_xml.find("?>", m_at);
            if (end == std::string_view::npos) return std::nullopt;
            m_at = end + 2;
        }
        skipSpace();
        Node root;
        if (!element(root, 0)) return std::nullopt;
        skipSpace();
        if (m_at != m_xml.size()) return std::nullopt;
        return root;
    }

private:
    void skipSpace()
    {
        while (m_at < m_xml.size() && isSpace(m_xml[m_at]))
            ++m_at;
    }
    std::string_view name()
    {
        const std::size_t start = m_at;
        while (m_at < m_xml.size()) {
            const char c = m_xml[m_at];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '_' && c != '-' && c != '.')
                break;
            ++m_at;
        }
        return m_xml.substr(start, m_at - start);
    }
    bool element(Node &node, int depth)
    {
        if (depth > 16 || m_at >= m_xml.size() || m_xml[m_at] != '<') return false;
        ++m_at;
        node.name = name();
        if (node.name.empty()) return false;
        for (;;) {
            skipSpace();
            if (m_at >= m_xml.size()) return false;
            if (m_xml.substr(m_at, 2) == "/>") {
                m_at += 2;
                return true;
            }
            if (m_xml[m_at] == '>') {
                ++m_at;
                break;
            }
            const std::string_view attribute = name();
            skipSpace();
            if (attribute.empty() || m_at >= m_xml.size() || m_xml[m_at] != '=') return false;
            ++m_at;
            skipSpace();
            if (m_at >= m_xml.size() || (m_xml[m_at] != '"' && m_xml[m_at] != '\'')) return false;
            const char quote = m_xml[m_at++];
            const auto end = m_xml.find(quote, m_at);
            if (end == std::string_view::npos) return false;
            const std::string_view value = m_xml.substr(m_at, end - m_at);
            if (value.find('<') != std::string_view::npos) return false;
            node.attributes.emplace_back(attribute, value);
            m_at = end + 1;
        }
        for (;;) {
            const auto open = m_xml.find('<', m_at);
            if (open == std::string_view::npos) return false;
            const std::string_view text = m_xml.substr(m_at, open - m_at);
            if (!blank(text)) {
                if (!node.text.empty() || !node.children.empty()) return false;
                node.text = text;
            }
            m_at = open;
            if (m_xml.substr(m_at, 2) == "</") {
                m_at += 2;
                if (name() != node.name) return false;
                skipSpace();
                if (m_at >= m_xml.size() || m_xml[m_at] != '>') return false;
                ++m_at;
                // Text beside elements is not the generator's.
                return node.text.empty() || node.children.empty();
            }
            if (m_xml.substr(m_at, 2) == "<!" || m_xml.substr(m_at, 2) == "<?") return false;
            node.children.emplace_back();
            if (!element(node.children.back(), depth + 1)) return false;
            if (!node.text.empty()) return false;
        }
    }

    std::string_view m_xml;
    std::size_t m_at = 0;
};

const std::string_view *find(const Attributes &attributes, std::string_view name)
{
    for (const auto &[key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

void set(Attributes &attributes, std::string_view name, std::string_view value)
{
    for (auto &[key, old] : attributes)
        if (key == name) {
            old = value;
            return;
        }
    attributes.emplace_back(name, value);
}

void without(Attributes &attributes, std::string_view name)
{
    std::erase_if(attributes, [&name](const auto &attribute) { return attribute.first == name; });
}

// A tenth of a pixel: finer than any screen or printer shows the chart.
std::string rounded(double value)
{
    value = std::round(value * 10) / 10;
    if (value == 0) value = 0; // no "-0"
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    if (end[-1] == '0') end -= 2; // "12.0" is "12"
    return {buffer, end};
}

// Every number of a coordinate list or path rounded; the rest as it was, without the spaces at the ends.
std::string roundedNumbers(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at < end) {
        const char c = *at;
        const bool starts = (c >= '0' && c <= '9') || c == '.' ||
                            (c == '-' && at + 1 < end && ((at[1] >= '0' && at[1] <= '9') || at[1] == '.'));
        if (starts) {
            double value = 0;
            const auto [next, error] = std::from_chars(at, end, value);
            if (error == std::errc() && next > at) {
                out += rounded(value);
                at = next;
                continue;
            }
        }
        out += c;
        ++at;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A coordinate in tenths of a pixel, as rounded() keeps it, and back as text.
long long tenths(double value)
{
    return std::llround(value * 10);
}

std::string tenthsText(long long value)
{
    const long long size = value < 0 ? -value : value;
    std::string text = (value < 0 ? "-" : "") + std::to_string(size / 10);
    if (size % 10 != 0) text += '.' + std::to_string(size % 10);
    return text;
}

// Path data in its shortest form: numbers parted by a space only where a sign does not part them, no
// comma, a command letter left out where it repeats the one before (a line after a move or a line),
// and each point of the lines written absolute or relative to the point before, whichever is shorter
// (both exact, as the points are whole tenths).
class PathData
{
public:
    void command(char letter)
    {
        if (letterNeeded(letter)) {
            m_text += letter;
            m_numberBefore = false;
        }
        m_last = letter;
    }
    void number(const std::string &value)
    {
        if (m_numberBefore && value.front() != '-') m_text += ' ';
        m_text += value;
        m_numberBefore = true;
    }

    void moveTo(long long x, long long y)
    {
        if (m_atPoint)
            shorter('M', {x, y}, 'm', {x - m_x, y - m_y});
        else
            put('M', {x, y});
        m_x = m_startX = x;
        m_y = m_startY = y;
        m_atPoint = true;
    }
    void lineTo(long long x, long long y)
    {
        if (x == m_x && y != m_y)
            shorter('V', {y}, 'v', {y - m_y});
        else if (y == m_y && x != m_x)
            shorter('H', {x}, 'h', {x - m_x});
        else
            shorter('L', {x, y}, 'l', {x - m_x, y - m_y});
        m_x = x;
        m_y = y;
    }
    void close()
    {
        command('Z');
        m_x = m_startX;
        m_y = m_startY;
    }

    const std::string &text() const { return m_text; }

private:
    bool letterNeeded(char letter) const
    {
        const bool repeated = letter == m_last && letter != 'M' && letter != 'm';
        const bool afterMove = (letter == 'L' && m_last == 'M') || (letter == 'l' && m_last == 'm');
        return !repeated && !afterMove;
    }
    std::size_t length(char letter, std::initializer_list<long long> values) const
    {
        std::size_t size = letterNeeded(letter) ? 1 : 0;
        bool numberBefore = size == 0 && m_numberBefore;
        for (const long long value : values) {
            size += tenthsText(value).size() + (numberBefore && value >= 0 ? 1 : 0);
            numberBefore = true;
        }
        return size;
    }
    void put(char letter, std::initializer_list<long long> values)
    {
        command(letter);
        for (const long long value : values)
            number(tenthsText(value));
    }
    void shorter(char absolute, std::initializer_list<long long> to, char relative,
                 std::initializer_list<long long> by)
    {
        if (length(relative, by) < length(absolute, to))
            put(relative, by);
        else
            put(absolute, to);
    }

    std::string m_text;
    char m_last = 0;
    bool m_numberBefore = false;
    bool m_atPoint = false;
    long long m_x = 0, m_y = 0, m_startX = 0, m_startY = 0;
};

// The numbers of a text and the letters between them; nothing when anything else is there.
std::optional<std::vector<std::string>> pathTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at < end) {
        const char c = *at;
        if (c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r') {
            ++at;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            tokens.emplace_back(1, c);
            ++at;
        } else {
            double value = 0;
            const auto [next, error] = std::from_chars(at, end, value);
            if (error != std::errc() || next == at) return std::nullopt;
            tokens.push_back(rounded(value));
            at = next;
        }
    }
    return tokens;
}

bool isLetter(const std::string &token)
{
    return token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]));
}

long long tenthsOf(const std::string &number)
{
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return tenths(value);
}

// Adds moves, lines and closes (M x y, L x y, Z) to a path; false, adding nothing, for anything else.
bool addLines(PathData &path, const std::vector<std::string> &tokens)
{
    for (std::size_t i = 0; i < tokens.size();) {
        const std::string &token = tokens[i];
        if (token == "Z") {
            ++i;
        } else if ((token == "M" || token == "L") && i + 2 < tokens.size() && !isLetter(tokens[i + 1]) &&
                   !isLetter(tokens[i + 2])) {
            i += 3;
        } else {
            return false;
        }
    }
    for (std::size_t i = 0; i < tokens.size();) {
        if (tokens[i] == "Z") {
            path.close();
            ++i;
            continue;
        }
        const long long x = tenthsOf(tokens[i + 1]), y = tenthsOf(tokens[i + 2]);
        if (tokens[i] == "M")
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
        i += 3;
    }
    return true;
}

// A path's data rewritten short; as it was, numbers rounded, when it holds anything unexpected.
std::string shortPath(std::string_view d)
{
    const auto tokens = pathTokens(d);
    if (!tokens || tokens->empty() || !isLetter(tokens->front())) return roundedNumbers(d);
    PathData path;
    if (addLines(path, *tokens)) return path.text();
    PathData asRead;
    for (const std::string &token : *tokens) {
        if (isLetter(token))
            asRead.command(token[0]);
        else
            asRead.number(token);
    }
    return asRead.text();
}

// The points of a polyline as the lines of a path.
bool addPolyline(PathData &path, const std::string &points)
{
    const auto tokens = pathTokens(points);
    if (!tokens || tokens->size() < 2 || tokens->size() % 2 != 0) return false;
    for (const std::string &token : *tokens)
        if (isLetter(token)) return false;
    path.moveTo(tenthsOf((*tokens)[0]), tenthsOf((*tokens)[1]));
    for (std::size_t i = 2; i < tokens->size(); i += 2)
        path.lineTo(tenthsOf((*tokens)[i]), tenthsOf((*tokens)[i + 1]));
    return true;
}

std::optional<double> number(std::string_view text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next != end) return std::nullopt;
    return value;
}

// The six numbers of "matrix(a,b,c,d,e,f)".
std::optional<std::array<double, 6>> matrix(std::string_view text)
{
    if (!text.starts_with("matrix(") || !text.ends_with(")")) return std::nullopt;
    std::array<double, 6> m{};
    std::size_t at = 7;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t stop = text.find(i < 5 ? ',' : ')', at);
        if (stop == std::string::npos) return std::nullopt;
        const auto value = number(text.substr(at, stop - at));
        if (!value) return std::nullopt;
        m[i] = *value;
        at = stop + 1;
    }
    return m;
}

// The attributes that place or shape each kind of element the generator writes; the others style it.
const std::vector<std::string_view> *geometry(std::string_view element)
{
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kinds = {
        {"rect", {"x", "y", "width", "height", "rx", "ry"}},
        {"polyline", {"points"}},
        {"polygon", {"points"}},
        {"path", {"d"}},
        {"text", {"x", "y"}},
        {"image", {"x", "y", "width", "height", "xlink:href", "preserveAspectRatio"}},
        {"ellipse", {"cx", "cy", "rx", "ry"}},
        {"circle", {"cx", "cy", "r"}},
        {"line", {"x1", "y1", "x2", "y2"}},
    };
    for (const auto &[name, attributes] : kinds)
        if (name == element) return &attributes;
    return nullptr;
}

bool isGeometry(const std::vector<std::string_view> &names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The style of an element with what has no effect on it or is SVG's initial value left out.
void dropIneffective(Attributes &style, std::string_view element)
{
    static const std::pair<const char *, const char *> initial[] = {
        {"fill", "#000000"},        {"fill", "black"},          {"fill-opacity", "1"},
        {"fill-rule", "nonzero"},   {"stroke", "none"},         {"stroke-opacity", "1"},
        {"stroke-width", "1"},      {"stroke-linecap", "butt"}, {"stroke-linejoin", "miter"},
        {"stroke-miterlimit", "4"}, {"stroke-dashoffset", "0"}, {"stroke-dasharray", "none"},
        {"vector-effect", "none"},  {"font-weight", "400"},     {"font-weight", "normal"},
        {"font-style", "normal"},   {"xml:space", "default"},   {"transform", "matrix(1,0,0,1,0,0)"},
    };
    const std::string_view *fill = find(style, "fill");
    if (fill && *fill == "none")
        for (const char *name : {"fill-opacity", "fill-rule"})
            without(style, name);
    const std::string_view *stroke = find(style, "stroke");
    if (!stroke || *stroke == "none")
        for (const char *name :
             {"stroke-opacity", "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
              "stroke-dasharray", "stroke-dashoffset", "vector-effect"})
            without(style, name);
    if (element != "text")
        for (const char *name : {"font-family", "font-size", "font-weight", "font-style", "xml:space"})
            without(style, name);
    if (element == "text" || element == "image") without(style, "fill-rule");
    for (const auto &[name, value] : initial)
        if (const std::string_view *now = find(style, name); now && *now == value) without(style, name);
}

void writeAttributes(std::string &out, const Attributes &attributes)
{
    for (const auto &[name, value] : attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        out += value;
        out += '"';
    }
}

// An element and what it holds as it was read.
void writeAsRead(std::string &out, const Node &node)
{
    out += '<';
    out += node.name;
    writeAttributes(out, node.attributes);
    if (node.children.empty() && node.text.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    out += node.text;
    for (const Node &child : node.children)
        writeAsRead(out, child);
    out += "</";
    out += node.name;
    out += '>';
}

// An element drawn: its kind, the attributes that place it (numbers rounded) and its text.
struct Shape
{
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string>> geometry;
    std::string_view text;
};

void writeShape(std::string &out, const Shape &shape)
{
    out += '<';
    out += shape.name;
    for (const auto &[name, value] : shape.geometry) {
        out += ' ';
        out += name;
        out += "=\"";
        out += value;
        out += '"';
    }
    if (shape.text.empty()) {
        out += "/>\n";
        return;
    }
    out += '>';
    out += shape.text;
    out += "</";
    out += shape.name;
    out += ">\n";
}

struct Drawn
{
    Attributes style;
    Shape element;
};

void placeAt(Shape &shape, std::string_view name, std::string value)
{
    for (auto &[key, old] : shape.geometry)
        if (key == name) {
            old = std::move(value);
            return;
        }
    shape.geometry.emplace_back(name, std::move(value));
}

// The elements of the generator's drawing group with the style each is drawn with; nothing when the
// group holds anything else than style groups of known elements.
std::optional<std::vector<Drawn>> drawnElements(const Node &drawing)
{
    if (find(drawing.attributes, "transform") || !blank(drawing.text)) return std::nullopt;
    std::vector<Drawn> drawn;
    for (const Node &group : drawing.children) {
        if (group.name != "g" || !blank(group.text)) return std::nullopt;
        Attributes groupStyle = drawing.attributes;
        for (const auto &[name, value] : group.attributes)
            set(groupStyle, name, value);
        std::optional<std::array<double, 6>> transform;
        if (const std::string_view *text = find(groupStyle, "transform")) {
            transform = matrix(*text);
            if (!transform) return std::nullopt;
        }
        for (const Node &element : group.children) {
            const auto *shape = geometry(element.name);
            if (!shape || !element.children.empty() || find(element.attributes, "transform"))
                return std::nullopt;
            if (element.name != "text" && !blank(element.text)) return std::nullopt;
            Drawn item{groupStyle, {element.name, {}, element.text}};
            for (const auto &[name, value] : element.attributes) {
                if (!isGeometry(*shape, name))
                    set(item.style, name, value);
                else if (name == "xlink:href" || name == "preserveAspectRatio")
                    item.element.geometry.emplace_back(name, std::string(value));
                else if (name == "d")
                    item.element.geometry.emplace_back(name, shortPath(value));
                else
                    item.element.geometry.emplace_back(name, roundedNumbers(value));
            }
            // A text moved by its group is written where it lands.
            const auto &m = transform;
            if (element.name == "text" && m && (*m)[0] == 1 && (*m)[1] == 0 && (*m)[2] == 0 && (*m)[3] == 1) {
                const std::string_view *x = find(element.attributes, "x");
                const std::string_view *y = find(element.attributes, "y");
                const auto xAt = x ? number(*x) : std::optional<double>(0.0);
                const auto yAt = y ? number(*y) : std::optional<double>(0.0);
                if (xAt && yAt) {
                    placeAt(item.element, "x", rounded(*xAt + (*m)[4]));
                    placeAt(item.element, "y", rounded(*yAt + (*m)[5]));
                    without(item.style, "transform");
                }
            }
            dropIneffective(item.style, element.name);
            drawn.push_back(std::move(item));
        }
    }
    return drawn;
}

} // namespace

std::string compactSvg(const std::string &svg)
{
    const auto document = Reader(svg).document();
    if (!document || document->name != "svg") return svg;
    std::string head;
    const Node *drawing = nullptr;
    for (const Node &child : document->children) {
        if (child.name == "g" && !drawing) {
            drawing = &child;
        } else if (child.name == "defs" && child.children.empty() && blank(child.text)) {
            continue; // nothing defined
        } else if (drawing || (child.name != "title" && child.name != "desc" && child.name != "defs")) {
            return svg;
        } else {
            writeAsRead(head, child);
            head += '\n';
        }
    }
    if (!drawing) return svg;
    const auto drawn = drawnElements(*drawing);
    if (!drawn) return svg;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg";
    writeAttributes(out, document->attributes);
    out += ">\n" + head;
    // The elements in their order, each run of one style in one group.
    for (std::size_t first = 0; first < drawn->size();) {
        const Attributes &style = (*drawn)[first].style;
        std::size_t last = first + 1;
        while (last < drawn->size() && (*drawn)[last].style == style)
            ++last;
        if (!style.empty()) {
            out += "<g";
            writeAttributes(out, style);
            out += ">\n";
        }
        // Unfilled opaque lines of one style are one path: drawn alike, each line a part of its own.
        const std::string_view *fill = find(style, "fill");
        const bool merge = fill && *fill == "none" && !find(style, "stroke-opacity");
        for (std::size_t i = first; i < last;) {
            PathData lines;
            std::size_t next = i;
            while (merge && next < last && (*drawn)[next].element.name == "polyline" &&
                   (*drawn)[next].element.geometry.size() == 1 &&
                   addPolyline(lines, (*drawn)[next].element.geometry.front().second))
                ++next;
            if (next > i) {
                out += "<path d=\"" + lines.text() + "\"/>\n";
                i = next;
            } else {
                writeShape(out, (*drawn)[i].element);
                ++i;
            }
        }
        if (!style.empty()) out += "</g>\n";
        first = last;
    }
    return out + "</svg>\n";
}

} // namespace charts

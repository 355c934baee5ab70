// The compact form of a chart's SVG drawing.
#include "charts/svgcompact.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace charts {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Node
{
    std::string name;
    Attributes attributes;
    std::vector<Node> children;
    std::string text;
};

// The document as a tree; nothing when it is not well-formed.
std::optional<Node> parse(const std::string &svg)
{
    QXmlStreamReader reader(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
    // The namespace declarations stay attributes, written back as they came.
    reader.setNamespaceProcessing(false);
    Node root;
    std::vector<Node *> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node node;
            node.name = reader.qualifiedName().toString().toStdString();
            for (const auto &attribute : reader.attributes())
                node.attributes.emplace_back(attribute.qualifiedName().toString().toStdString(),
                                             attribute.value().toString().toStdString());
            if (open.empty()) {
                root = std::move(node);
                open.push_back(&root);
            } else {
                open.back()->children.push_back(std::move(node));
                open.push_back(&open.back()->children.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) open.back()->text += reader.text().toString().toStdString();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || root.name.empty()) return std::nullopt;
    return root;
}

const std::string *find(const Attributes &attributes, const std::string &name)
{
    for (const auto &[key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

void set(Attributes &attributes, const std::string &name, const std::string &value)
{
    for (auto &[key, old] : attributes)
        if (key == name) {
            old = value;
            return;
        }
    attributes.emplace_back(name, value);
}

void without(Attributes &attributes, const std::string &name)
{
    std::erase_if(attributes, [&name](const auto &attribute) { return attribute.first == name; });
}

bool blank(const std::string &text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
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
std::string roundedNumbers(const std::string &text)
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
std::optional<std::vector<std::string>> pathTokens(const std::string &text)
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
std::string shortPath(const std::string &d)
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

std::optional<double> number(const std::string &text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next != end) return std::nullopt;
    return value;
}

// The six numbers of "matrix(a,b,c,d,e,f)".
std::optional<std::array<double, 6>> matrix(const std::string &text)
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
const std::vector<std::string> *geometry(const std::string &element)
{
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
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

bool isGeometry(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The style of an element with what has no effect on it or is SVG's initial value left out.
void dropIneffective(Attributes &style, const std::string &element)
{
    static const std::pair<const char *, const char *> initial[] = {
        {"fill", "#000000"},        {"fill", "black"},          {"fill-opacity", "1"},
        {"fill-rule", "nonzero"},   {"stroke", "none"},         {"stroke-opacity", "1"},
        {"stroke-width", "1"},      {"stroke-linecap", "butt"}, {"stroke-linejoin", "miter"},
        {"stroke-miterlimit", "4"}, {"stroke-dashoffset", "0"}, {"stroke-dasharray", "none"},
        {"vector-effect", "none"},  {"font-weight", "400"},     {"font-weight", "normal"},
        {"font-style", "normal"},   {"xml:space", "default"},   {"transform", "matrix(1,0,0,1,0,0)"},
    };
    const std::string *fill = find(style, "fill");
    if (fill && *fill == "none")
        for (const char *name : {"fill-opacity", "fill-rule"})
            without(style, name);
    const std::string *stroke = find(style, "stroke");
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
        if (const std::string *now = find(style, name); now && *now == value) without(style, name);
}

std::string escaped(const std::string &text, bool attribute)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void writeAttributes(std::string &out, const Attributes &attributes)
{
    for (const auto &[name, value] : attributes)
        out += ' ' + name + "=\"" + escaped(value, true) + '"';
}

// An element and what it holds as it was read.
void writeAsRead(std::string &out, const Node &node)
{
    out += '<' + node.name;
    writeAttributes(out, node.attributes);
    if (node.children.empty() && node.text.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (node.children.empty()) out += escaped(node.text, false);
    for (const Node &child : node.children)
        writeAsRead(out, child);
    out += "</" + node.name + '>';
}

struct Drawn
{
    Attributes style;
    Node element; // its geometry only
};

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
        if (const std::string *text = find(groupStyle, "transform")) {
            transform = matrix(*text);
            if (!transform) return std::nullopt;
        }
        for (const Node &element : group.children) {
            const auto *shape = geometry(element.name);
            if (!shape || !element.children.empty() || find(element.attributes, "transform"))
                return std::nullopt;
            if (element.name != "text" && !blank(element.text)) return std::nullopt;
            Drawn item{groupStyle, {element.name, {}, {}, element.text}};
            for (const auto &[name, value] : element.attributes) {
                if (!isGeometry(*shape, name))
                    set(item.style, name, value);
                else if (name == "xlink:href" || name == "preserveAspectRatio")
                    item.element.attributes.emplace_back(name, value);
                else if (name == "d")
                    item.element.attributes.emplace_back(name, shortPath(value));
                else
                    item.element.attributes.emplace_back(name, roundedNumbers(value));
            }
            // A text moved by its group is written where it lands.
            const auto &m = transform;
            if (element.name == "text" && m && (*m)[0] == 1 && (*m)[1] == 0 && (*m)[2] == 0 && (*m)[3] == 1) {
                const std::string *x = find(element.attributes, "x");
                const std::string *y = find(element.attributes, "y");
                const auto xAt = x ? number(*x) : std::optional<double>(0.0);
                const auto yAt = y ? number(*y) : std::optional<double>(0.0);
                if (xAt && yAt) {
                    set(item.element.attributes, "x", rounded(*xAt + (*m)[4]));
                    set(item.element.attributes, "y", rounded(*yAt + (*m)[5]));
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
    const auto document = parse(svg);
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
        const std::string *fill = find(style, "fill");
        const bool merge = fill && *fill == "none" && !find(style, "stroke-opacity");
        for (std::size_t i = first; i < last;) {
            PathData lines;
            std::size_t next = i;
            while (merge && next < last && (*drawn)[next].element.name == "polyline" &&
                   (*drawn)[next].element.attributes.size() == 1 &&
                   addPolyline(lines, (*drawn)[next].element.attributes.front().second))
                ++next;
            if (next > i) {
                out += "<path d=\"" + lines.text() + "\"/>\n";
                i = next;
            } else {
                writeAsRead(out, (*drawn)[i].element);
                out += '\n';
                ++i;
            }
        }
        if (!style.empty()) out += "</g>\n";
        first = last;
    }
    return out + "</svg>\n";
}

} // namespace charts

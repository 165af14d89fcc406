// Drawing a mode's display geometry as SVG and as text.
#include "tool/reports/geometry_picture.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "tool/base/frequency_text.h"
#include "tool/base/number_text.h"

namespace vidsyn_tool {

namespace {

// Draws one frame of a display mode, with its visible area, porches and syncs, as an SVG document
// or as a block of characters. GeometryOf turns timing parameters into a RasterGeometry; the two
// Render functions take a PictureInput holding a base and a shown geometry. Both renderers cut
// each direction into the same four segments through Segments and use HasAdjustment to decide
// whether the base is presented beside the shown timing. In the SVG, later elements cover earlier
// ones, so the order of the drawing calls matters.
constexpr const char* kVisibleColour = "#7cc47f";
constexpr const char* kPorchColour = "#dcdcdc";
constexpr const char* kSyncColour = "#f0a040";
constexpr const char* kCornerColour = "#c4c4c4";  // blanking in both directions

// Reads the 16 stored bits as 0 to 65535, so a field holding -32768 gives 32768 and a large total
// does not turn negative.
int Unsigned(std::int16_t field) {
    return static_cast<std::uint16_t>(field);
}

// Works on single characters, so the "&" of a replacement is not escaped again within one call.
// Passing text through twice would do so: "<" becomes "&lt;" and then "&amp;lt;".
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// One decimal place is the precision of all coordinates written through here, so a position is off
// by at most about 0.05 units.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The four segments of a span in scan order, negative lengths drawn as empty.
std::vector<int> Segments(const RasterSpan& span) {
    return {std::max(span.display, 0), std::max(span.front_porch, 0), std::max(span.sync, 0),
            std::max(span.back_porch(), 0)};
}

std::string MegahertzText(std::uint32_t khz) {
    return FrequencyText(khz * 1000ull, 1, FrequencyUnit::kMegahertz);
}

// A line frequency of 0 stands for an unknown clock; the totals are then given without
// frequencies.
std::string FrequencySummary(const RasterGeometry& g) {
    std::string text =
        std::to_string(g.horizontal.total) + " x " + std::to_string(g.vertical.total) + " total";
    if (g.h_freq_hz == 0) return text + ", no pixel clock known";
    return text + ", " + KilohertzText(g.h_freq_hz) + " horizontal, " + HertzText(g.refresh_mhz) +
           " vertical";
}

// --- SVG.

class Svg {
  public:
    void Rect(double x, double y, double w, double h, const std::string& style) {
        out_ << "<rect x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\""
             << Number(std::max(w, 0.0)) << "\" height=\"" << Number(std::max(h, 0.0)) << "\" "
             << style << "/>\n";
    }
    void Line(double x1, double y1, double x2, double y2, const std::string& style) {
        out_ << "<line x1=\"" << Number(x1) << "\" y1=\"" << Number(y1) << "\" x2=\"" << Number(x2)
             << "\" y2=\"" << Number(y2) << "\" " << style << "/>\n";
    }
    void Text(double x, double y, const std::string& text, const std::string& style = "") {
        out_ << "<text x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" " << style << ">"
             << Escape(text) << "</text>\n";
    }
    // Appends the text as it stands; anything that may contain markup characters has to go through
    // Escape first.
    void Raw(const std::string& text) { out_ << text; }
    std::string str() const { return out_.str(); }

  private:
    std::ostringstream out_;
};

const char* kThin = "stroke=\"#404040\" stroke-width=\"1\"";
const char* kDashed =
    "fill=\"none\" stroke=\"#1f4fbf\" stroke-width=\"2\" stroke-dasharray=\"6 4\"";

// The raster of one frame at (x0, y0), scale pixels (lines) to SVG units.
void DrawRaster(Svg& svg, const RasterGeometry& g, double x0, double y0, double scale) {
    const std::vector<int> hs = Segments(g.horizontal), vs = Segments(g.vertical);
    double y = y0;
    for (int row = 0; row < 4; ++row) {
        double x = x0;
        for (int column = 0; column < 4; ++column) {
            const char* colour = kPorchColour;
            // The order of the tests decides the colour. Sync comes before the corner test, so row
            // 1, column 2 is sync; row 1, column 3 is a corner; row 0, column 1 falls through to
            // porch.
            if (row == 0 && column == 0)
                colour = kVisibleColour;
            else if (row == 2 || column == 2)
                colour = kSyncColour;
            else if (row != 0 && column != 0)
                colour = kCornerColour;
            svg.Rect(x, y, hs[column] * scale, vs[row] * scale,
                     std::string("fill=\"") + colour + "\"");
            x += hs[column] * scale;
        }
        y += vs[row] * scale;
    }
    svg.Rect(x0, y0, g.horizontal.total * scale, g.vertical.total * scale,
             "fill=\"none\" stroke=\"#303030\" stroke-width=\"1.5\"");
}

const char* kSegmentNames[] = {"visible", "front porch", "sync", "back porch"};

// Labels of the horizontal segments under the raster, one row each, with leader lines. Each
// label ends just left of its own leader, and the rows go down in scan order: a later segment's
// leader lies right of every earlier label and a leader stops at its own row, so no leader
// crosses a label, however thin the porches and the sync are.
void LabelHorizontal(Svg& svg, const RasterGeometry& g, double x0, double bottom, double scale) {
    const std::vector<int> hs = Segments(g.horizontal);
    double x = x0;
    for (int i = 0; i < 4; ++i) {
        const double centre = x + hs[i] * scale / 2;
        const double row_y = bottom + 22 + 17 * i;
        svg.Line(centre, bottom, centre, row_y - 4, kThin);
        const std::string text = std::to_string(hs[i]) + " px " + kSegmentNames[i];
        svg.Text(centre - 5, row_y, text, "text-anchor=\"end\"");
        x += hs[i] * scale;
    }
}

// Labels of the vertical segments right of the raster, pushed apart where segments are thin.
void LabelVertical(Svg& svg, const RasterGeometry& g, double right, double y0, double scale) {
    const std::vector<int> vs = Segments(g.vertical);
    // The very low start value leaves the first label free to sit at its own segment.
    double y = y0, previous = -1e9;
    for (int i = 0; i < 4; ++i) {
        const double centre = y + vs[i] * scale / 2;
        // A baseline 4 units below the centre suits the text height, and 17 units is the least
        // distance between labels. For 480, 10, 2 and 33 lines at a scale of 0.6476, sync would
        // stand at 322.0 below y0, but the front porch label at 318.1 pushes it to 335.1, and the
        // back porch label then moves from 333.3 to 352.1.
        const double label_y = std::max(centre + 4, previous + 17);
        svg.Line(right, centre, right + 36, label_y - 4, kThin);
        svg.Text(right + 40, label_y,
                 std::to_string(vs[i]) + (vs[i] == 1 ? " line " : " lines ") + kSegmentNames[i]);
        previous = label_y;
        y += vs[i] * scale;
    }
}

// Where the visible picture lies on the screen, as fractions of the sweep.
struct ScreenPlace {
    double left = 0, width = 0, top = 0, height = 0;
};

// Takes the sweep to begin right after the sync, so the back porch lies before the picture and the
// front porch behind it. With a total of 800, a sync of 96, a back porch of 48 and 640 visible
// pixels, the sweep is 704: the picture starts at 6.8 % and is 90.9 % wide. A sweep of zero or
// less leaves the fractions at 0.
ScreenPlace PlaceOnScreen(const RasterGeometry& g) {
    ScreenPlace place;
    // Held as double so that the divisions below give fractions instead of integer results.
    const double h_sweep = g.horizontal.total - g.horizontal.sync;
    const double v_sweep = g.vertical.total - g.vertical.sync;
    if (h_sweep > 0) {
        place.left = std::max(g.horizontal.back_porch(), 0) / h_sweep;
        place.width = g.horizontal.display / h_sweep;
    }
    if (v_sweep > 0) {
        place.top = std::max(g.vertical.back_porch(), 0) / v_sweep;
        place.height = g.vertical.display / v_sweep;
    }
    return place;
}

// Takes a fraction, not a percentage: 0.909 becomes "90.9 %".
std::string Percent(double fraction) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", fraction * 100);
    return text;
}

// Here x0, y0, w and h describe the screen panel; the headings go above y0 and the descriptions
// below y0 + h, so the caller must leave room on both sides.
void DrawScreen(Svg& svg, const PictureInput& input, double x0, double y0, double w, double h) {
    svg.Text(x0, y0 - 30, "On the screen", "font-weight=\"bold\" font-size=\"15\"");
    svg.Text(x0, y0 - 12, "the screen spans the sweep between two syncs",
             "font-size=\"12\" fill=\"#505050\"");
    svg.Raw("<rect x=\"" + Number(x0) + "\" y=\"" + Number(y0) + "\" width=\"" + Number(w) +
            "\" height=\"" + Number(h) + "\" rx=\"10\" fill=\"#1e252d\"/>\n");
    const ScreenPlace shown = PlaceOnScreen(input.shown);
    svg.Rect(x0 + shown.left * w, y0 + shown.top * h, shown.width * w, shown.height * h,
             std::string("fill=\"") + kVisibleColour + "\" fill-opacity=\"0.9\"");
    double text_y = y0 + h + 22;
    // Writes three lines and moves text_y down by 54, which the lambda holds by reference, so a
    // second call lands below the first.
    const auto describe = [&](const std::string& what, const ScreenPlace& p) {
        svg.Text(x0, text_y, what + ":");
        svg.Text(x0 + 12, text_y + 16,
                 Percent(p.width) + " of the width from " + Percent(p.left) + " on,");
        svg.Text(x0 + 12, text_y + 32,
                 Percent(p.height) + " of the height from " + Percent(p.top) + " down");
        text_y += 54;
    };
    if (HasAdjustment(input)) {
        const ScreenPlace base = PlaceOnScreen(input.base);
        // Drawn after the filled picture, so the dashed outline stays visible where the two
        // overlap.
        svg.Rect(x0 + base.left * w, y0 + base.top * h, base.width * w, base.height * h,
                 "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-dasharray=\"6 4\"");
        describe(input.shown_label, shown);
        describe("base (dashed)", base);
    } else {
        describe("picture", shown);
    }
}

void DrawLegend(Svg& svg, double x, double y, bool adjusted) {
    const struct {
        const char* colour;
        const char* text;
    } items[] = {{kVisibleColour, "visible area"},
                 {kPorchColour, "porch (blanking)"},
                 {kSyncColour, "sync"},
                 {kCornerColour, "blanking in both directions"}};
    for (const auto& item : items) {
        svg.Rect(x, y - 11, 14, 14, std::string("fill=\"") + item.colour + "\" " + kThin);
        svg.Text(x + 20, y, item.text);
        // Swatch, gaps and an estimated 7 units a character: "visible area" has 12 characters and
        // moves x on by 124. A longer text therefore shifts all later entries, the dashed sample
        // included.
        x += 40 + std::string(item.text).size() * 7.0;
    }
    if (adjusted) {
        svg.Line(x, y - 4, x + 28, y - 4, kDashed);
        svg.Text(x + 34, y, "base timing");
    }
}

}  // namespace

RasterGeometry GeometryOf(const vidsyn::TimingParams& t, std::uint32_t h_freq_hz) {
    RasterGeometry g;
    g.horizontal = {Unsigned(t.h_total), Unsigned(t.h_disp), Unsigned(t.h_fp), Unsigned(t.h_sync)};
    g.vertical = {Unsigned(t.v_total), Unsigned(t.v_disp), Unsigned(t.v_fp), Unsigned(t.v_sync)};
    g.h_freq_hz = h_freq_hz;
    g.refresh_mhz = g.vertical.total > 0
                        ? static_cast<std::uint32_t>(std::uint64_t{h_freq_hz} * 1000 /
                                                     static_cast<unsigned>(g.vertical.total))
                        : 0;
    return g;
}

// Compares segment lengths only: two timings that differ just in frequency count as unadjusted,
// and then the base is not drawn or listed separately.
bool HasAdjustment(const PictureInput& in) {
    const auto same = [](const RasterSpan& a, const RasterSpan& b) {
        return a.total == b.total && a.display == b.display && a.front_porch == b.front_porch &&
               a.sync == b.sync;
    };
    return !same(in.base.horizontal, in.shown.horizontal) ||
           !same(in.base.vertical, in.shown.vertical);
}

std::string RenderPictureSvg(const PictureInput& in) {
    const bool adjusted = HasAdjustment(in);
    const double kRasterWidth = 520, kRasterHeight = 340;
    const int max_h = std::max({in.base.horizontal.total, in.shown.horizontal.total, 1});
    const int max_v = std::max({in.base.vertical.total, in.shown.vertical.total, 1});
    const double scale = std::min(kRasterWidth / max_h, kRasterHeight / max_v);
    const double x0 = 70, y0 = adjusted ? 190 : 170;
    const double frame_w = in.shown.horizontal.total * scale;
    const double frame_h = in.shown.vertical.total * scale;
    const double width = 1120, height = y0 + kRasterHeight + 170;

    Svg svg;
    svg.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
            Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
            "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"13\">\n");
    svg.Rect(0, 0, width, height, "fill=\"#ffffff\"");
    svg.Text(24, 34, "Display geometry of mode " + in.mode_name,
             "font-weight=\"bold\" font-size=\"20\"");
    double line_y = 60;
    std::string base_line = "base timing: " + FrequencySummary(in.base);
    if (in.pixel_clock_khz) base_line += ", pixel clock " + MegahertzText(in.pixel_clock_khz);
    svg.Text(24, line_y, base_line);
    line_y += 20;
    if (adjusted) {
        svg.Text(24, line_y, in.shown_label + ": " + FrequencySummary(in.shown),
                 "fill=\"#1f4fbf\"");
        line_y += 20;
    }
    if (!in.note.empty()) svg.Text(24, line_y, in.note, "fill=\"#a03020\"");

    // The raster.
    svg.Text(x0, y0 - 48, "Raster of one frame, to scale", "font-weight=\"bold\" font-size=\"15\"");
    svg.Text(x0, y0 - 30,
             adjusted ? "drawn: " + in.shown_label +
                            "; dashed: the base timing's frame and "
                            "visible area"
                      : "pixels across, lines down; a line starts with its visible pixels",
             "font-size=\"12\" fill=\"#505050\"");
    DrawRaster(svg, in.shown, x0, y0, scale);
    if (adjusted) {
        svg.Rect(x0, y0, in.base.horizontal.total * scale, in.base.vertical.total * scale, kDashed);
        svg.Rect(x0, y0, in.base.horizontal.display * scale, in.base.vertical.display * scale,
                 kDashed);
    }
    // Totals along the top and the left.
    svg.Line(x0, y0 - 8, x0 + frame_w, y0 - 8, kThin);
    svg.Line(x0, y0 - 12, x0, y0 - 4, kThin);
    svg.Line(x0 + frame_w, y0 - 12, x0 + frame_w, y0 - 4, kThin);
    svg.Text(x0 + frame_w / 2, y0 - 13,
             std::to_string(in.shown.horizontal.total) + " px total per line" +
                 (in.shown.h_freq_hz ? ", " + KilohertzText(in.shown.h_freq_hz) : ""),
             "text-anchor=\"middle\"");
    const double left_x = x0 - 14;
    svg.Line(left_x + 6, y0, left_x + 6, y0 + frame_h, kThin);
    svg.Raw("<text x=\"" + Number(left_x) + "\" y=\"" + Number(y0 + frame_h / 2) +
            "\" text-anchor=\"middle\" transform=\"rotate(-90 " + Number(left_x) + " " +
            Number(y0 + frame_h / 2) + ")\">" +
            Escape(std::to_string(in.shown.vertical.total) + " lines total per frame" +
                   (in.shown.refresh_mhz ? ", " + HertzText(in.shown.refresh_mhz) : "")) +
            "</text>\n");
    LabelHorizontal(svg, in.shown, x0, y0 + frame_h, scale);
    LabelVertical(svg, in.shown, x0 + frame_w, y0, scale);

    DrawScreen(svg, in, 770, y0, 320, 240);
    DrawLegend(svg, 24, height - 24, adjusted);
    svg.Raw("</svg>\n");
    return svg.str();
}

// Draws the same segments as the SVG on a grid of about 64 by 16 characters, then lists the exact
// numbers, since the grid rounds and widens thin segments.
std::string RenderPictureText(const PictureInput& in) {
    constexpr int kColumns = 64, kRows = 16;
    // Columns (rows) per segment: to scale, but at least one for every segment that exists.
    const auto cells = [](const RasterSpan& span, int count) {
        std::vector<int> segments = Segments(span), result(4, 0);
        const int total = std::max(segments[0] + segments[1] + segments[2] + segments[3], 1);
        int used = 0;
        for (int i = 0; i < 4; ++i) {
            // Division rounds down, and a segment that would vanish gets one cell. For 640, 16, 96
            // and 48 pixels in 64 columns this gives 51, 1, 7 and 3, which is 62.
            result[i] = segments[i] > 0 ? std::max(1, segments[i] * count / total) : 0;
            used += result[i];
        }
        // In the example above the 2 left over make the visible part 53. The correction can be
        // negative: 480, 10, 2 and 33 lines in 16 rows give 14, 1, 1 and 1, so the visible part
        // drops to 13.
        result[0] += count - used;  // the rest goes to (or comes from) the visible part
        // Keeps the visible part from disappearing, even at the cost of exceeding count by a
        // little.
        result[0] = std::max(result[0], 1);
        return result;
    };
    const std::vector<int> columns = cells(in.shown.horizontal, kColumns);
    const std::vector<int> rows = cells(in.shown.vertical, kRows);
    std::ostringstream out;
    // Summed again instead of using kColumns, because the minimum of one visible column can make
    // the picture wider; the borders must match the rows.
    const int width = columns[0] + columns[1] + columns[2] + columns[3];
    out << "  +" << std::string(width, '-') << "+\n";
    for (int row = 0; row < 4; ++row) {
        for (int r = 0; r < rows[row]; ++r) {
            out << "  |";
            for (int column = 0; column < 4; ++column) {
                char c = '.';
                // Vertical sync is tested before horizontal sync, so its rows run unbroken across
                // the width, the crossing of the two included.
                if (row == 0 && column == 0)
                    c = '#';
                else if (row == 2)
                    c = '=';
                else if (column == 2)
                    c = '|';
                out << std::string(columns[column], c);
            }
            // The name stands beside the first row of a band; a segment without rows is not named
            // at all.
            out << "|" << (r == 0 ? std::string("  ") + kSegmentNames[row] : "") << "\n";
        }
    }
    out << "  +" << std::string(width, '-') << "+\n";
    out << "   # visible   . porch   | horizontal sync   = vertical sync\n";
    // Prints the lengths as stored, without the clamping of Segments, so a negative back porch
    // shows up here although the picture draws it as empty. Frequencies of 0 are left out.
    const auto numbers = [&](const char* what, const RasterGeometry& g) {
        const RasterSpan& h = g.horizontal;
        const RasterSpan& v = g.vertical;
        out << "  " << what << ":\n"
            << "    horizontal: " << h.display << " visible + " << h.front_porch
            << " front porch + " << h.sync << " sync + " << h.back_porch()
            << " back porch = " << h.total << " px"
            << (g.h_freq_hz ? ", " + KilohertzText(g.h_freq_hz) : "") << "\n"
            << "    vertical:   " << v.display << " visible + " << v.front_porch
            << " front porch + " << v.sync << " sync + " << v.back_porch()
            << " back porch = " << v.total << " lines"
            << (g.refresh_mhz ? ", " + HertzText(g.refresh_mhz) : "") << "\n";
    };
    if (HasAdjustment(in)) {
        numbers(in.shown_label.c_str(), in.shown);
        numbers("base timing", in.base);
    } else {
        numbers("timing", in.shown);
    }
    return out.str();
}

}  // namespace vidsyn_tool

// The picture's labels, measured in the SVG itself: no label's box meets another label's box or
// a leader line, for modes whose porches and sync are thin beside a wide visible area.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tool/reports/geometry_picture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct Box {
    double left, top, right, bottom;
    std::string text;
};

struct Segment {
    double x1, y1, x2, y2;
};

// A text's box as the layout reckons it: 7 px a character of the 13 px font, from 11 px above
// the baseline to 3 px below it, placed by its text-anchor. Rotated texts are left out.
std::vector<Box> LabelBoxes(const std::string& svg) {
    std::vector<Box> boxes;
    const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" ([^>]*)>([^<]*)</text>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
        const std::string style = (*it)[3];
        if (style.find("rotate") != std::string::npos ||
            style.find("font-size") != std::string::npos)
            continue;  // titles and notes, above and beside the raster
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        const std::string content = (*it)[4];
        const double width = 7.0 * content.size();
        double left = x;
        if (style.find("text-anchor=\"end\"") != std::string::npos) left = x - width;
        if (style.find("text-anchor=\"middle\"") != std::string::npos) left = x - width / 2;
        boxes.push_back({left, y - 11, left + width, y + 3, content});
    }
    return boxes;
}

std::vector<Segment> LeaderLines(const std::string& svg) {
    std::vector<Segment> lines;
    const std::regex line(
        R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)" stroke="#404040")re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), line), end; it != end; ++it)
        lines.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return lines;
}

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the segment passes through the box's inside (sampled finely along its length).
bool Crosses(const Segment& s, const Box& b) {
    for (int step = 0; step <= 400; ++step) {
        const double t = step / 400.0;
        const double x = s.x1 + (s.x2 - s.x1) * t, y = s.y1 + (s.y2 - s.y1) * t;
        if (x > b.left && x < b.right && y > b.top && y < b.bottom) return true;
    }
    return false;
}

vidsyn_tool::RasterGeometry Raster(int h_display, int h_fp, int h_sync, int h_bp, int v_display,
                                   int v_fp, int v_sync, int v_bp) {
    vidsyn_tool::RasterGeometry g;
    g.horizontal = {h_display + h_fp + h_sync + h_bp, h_display, h_fp, h_sync};
    g.vertical = {v_display + v_fp + v_sync + v_bp, v_display, v_fp, v_sync};
    g.h_freq_hz = 67500;
    g.refresh_mhz = 60000;
    return g;
}

TEST(GeometryPicture, NoLabelCrossesAnotherOrALeaderLine) {
    struct Case {
        const char* name;
        vidsyn_tool::RasterGeometry base, shown;
    };
    const auto dmt = Raster(1920, 88, 44, 148, 1080, 4, 5, 36);  // 1920x1080 at 60 Hz
    const Case cases[] = {
        {"1920x1080", dmt, dmt},
        // Adjusted: a wider front porch beside the same thin sync.
        {"1920x1080 adjusted", dmt, Raster(1920, 189, 44, 148, 1080, 4, 5, 36)},
        {"640x480", Raster(640, 16, 96, 48, 480, 10, 2, 33),
         Raster(640, 16, 96, 48, 480, 10, 2, 33)},
        {"no front porch", Raster(1024, 0, 8, 8, 768, 0, 1, 1),
         Raster(1024, 0, 8, 8, 768, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vidsyn_tool::PictureInput input;
        input.mode_name = "1920,1080,8";
        input.base = c.base;
        input.shown = c.shown;
        input.shown_label = "open adjustment";
        const std::string svg = vidsyn_tool::RenderPictureSvg(input);
        const std::vector<Box> boxes = LabelBoxes(svg);
        const std::vector<Segment> lines = LeaderLines(svg);
        ASSERT_GE(boxes.size(), 8u);  // four segments in each direction
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(boxes[i], boxes[j]))
                    << "\"" << boxes[i].text << "\" and \"" << boxes[j].text << "\"";
            for (const Segment& line : lines)
                EXPECT_FALSE(Crosses(line, boxes[i]))
                    << "a line from (" << line.x1 << ", " << line.y1 << ") to (" << line.x2 << ", "
                    << line.y2 << ") through \"" << boxes[i].text << "\"";
        }
    }
}

}  // namespace

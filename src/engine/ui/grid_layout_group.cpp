/*
 * Sizes a grid from its child count, cell size and constraint, then places the children in it. The
 * two calculate methods report the width and height the grid wants; SetCellsAlongAxis then works
 * out the cell counts again from the actual rectangle. Width must be settled before height,
 * because a flexible grid derives its row count from the current width. The children are placed
 * only in the vertical pass.
 */
#include "engine/ui/grid_layout_group.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {
// Rounds up: 7 children in columns of 3 give 2 + 1 = 3. A divisor of 0 or less returns a
// unchanged.
int CeilDiv(int a, int b) { return b <= 0 ? a : a / b + (a % b > 0 ? 1 : 0); }

// How many cells of `cell` with `gap` fit in `space`, at least 1.
int Fits(float space, float cell, float gap) {
    // Cells that take up no room would divide by zero or less, so the count is unlimited; callers
    // cut it down to the child count.
    if (cell + gap <= 0) return INT_MAX;
    // n cells have n - 1 gaps, so one gap is added to the space first: 320 with cells of 100 and
    // gaps of 10 gives 330 / 110 = 3. The 0.001 keeps an exact fit from being rounded down.
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = static_cast<int>(rectChildren().size());
    int min_columns = 1, preferred_columns = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        min_columns = preferred_columns = constraint_count_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        min_columns = preferred_columns = CeilDiv(count, constraint_count_);
    } else {
        // Prefers a roughly square grid, 4 columns for 10 children, while the minimum stays at one
        // column.
        preferred_columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    }
    float pad = static_cast<float>(padding().horizontal());
    auto width = [&](int columns) { return pad + (cell_size_.x + spacing_.x) * static_cast<float>(columns) - spacing_.x; };
    SetLayoutInputForAxis(width(min_columns), width(preferred_columns), -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int count = static_cast<int>(rectChildren().size());
    int rows = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        rows = CeilDiv(count, constraint_count_);
    } else if (constraint_ == Constraint::FixedRowCount) {
        // The fixed number of rows is requested even when there are too few children to fill them.
        rows = constraint_count_;
    } else if (auto* rt = rectTransform()) {
        int columns = Fits(rt->rect().width - static_cast<float>(padding().horizontal()), cell_size_.x, spacing_.x);
        rows = CeilDiv(count, columns);
    }
    float h = static_cast<float>(padding().vertical()) + (cell_size_.y + spacing_.y) * static_cast<float>(rows) - spacing_.y;
    SetLayoutInputForAxis(h, h, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& children = rectChildren();
    // The horizontal pass only sizes the cells; the vertical one places them,
    // when both sizes are known.
    if (axis == 0) {
        for (RectTransform* child : children) {
            SetChildAlongAxis(*child, 0, 0, cell_size_.x);
            SetChildAlongAxis(*child, 1, 0, cell_size_.y);
        }
        return;
    }
    auto* rt = rectTransform();
    // An empty list must leave here: the clamps below run from 1 to the child count, and
    // std::clamp needs the upper bound not to be the smaller.
    if (!rt || children.empty()) return;
    int count = static_cast<int>(children.size());
    Rect r = rt->rect();
    int cells_x = 1, cells_y = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cells_x = constraint_count_;
        if (count > cells_x) cells_y = CeilDiv(count, cells_x);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cells_y = constraint_count_;
        if (count > cells_y) cells_x = CeilDiv(count, cells_y);
    } else {
        cells_x = Fits(r.width - static_cast<float>(padding().horizontal()), cell_size_.x, spacing_.x);
        cells_y = Fits(r.height - static_cast<float>(padding().vertical()), cell_size_.y, spacing_.y);
    }
    // The corner's value splits into two flags: remainder 1 means right, quotient 1 means lower,
    // so LowerRight (3) sets both.
    int corner_x = static_cast<int>(start_corner_) % 2;
    int corner_y = static_cast<int>(start_corner_) / 2;
    int per_main, actual_x, actual_y;
    if (start_axis_ == Axis::Horizontal) {
        per_main = cells_x;
        // The block is cut to the cells in use, so that alignment ignores empty ones: 2 children
        // in 3 fixed columns are aligned as a block 2 wide.
        actual_x = std::clamp(cells_x, 1, count);
        actual_y = std::clamp(cells_y, 1, CeilDiv(count, per_main));
    } else {
        per_main = cells_y;
        actual_y = std::clamp(cells_y, 1, count);
        actual_x = std::clamp(cells_x, 1, CeilDiv(count, per_main));
    }
    Vector2 required{static_cast<float>(actual_x) * cell_size_.x + static_cast<float>(actual_x - 1) * spacing_.x,
                     static_cast<float>(actual_y) * cell_size_.y + static_cast<float>(actual_y - 1) * spacing_.y};
    Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        // With 3 cells per row, child 5 lands at x = 2, y = 1; starting from a right corner
        // mirrors x to 3 - 1 - 2 = 0.
        int x = start_axis_ == Axis::Horizontal ? i % per_main : i / per_main;
        int y = start_axis_ == Axis::Horizontal ? i / per_main : i % per_main;
        if (corner_x == 1) x = actual_x - 1 - x;
        if (corner_y == 1) y = actual_y - 1 - y;
        SetChildAlongAxis(*children[i], 0, start.x + (cell_size_.x + spacing_.x) * static_cast<float>(x), cell_size_.x);
        SetChildAlongAxis(*children[i], 1, start.y + (cell_size_.y + spacing_.y) * static_cast<float>(y), cell_size_.y);
    }
}

}  // namespace engine

#pragma once
// A grid of equal cells of `cellSize` with `spacing` between them, filled
// from `startCorner` along `startAxis` first. The column (or row) count is
// what fits the width (Flexible), or fixed by `constraintCount`. The block of
// cells is aligned in the padded rectangle by childAlignment.
#include "engine/ui/layout_group.hpp"

namespace engine {

class GridLayoutGroup : public Cloneable<GridLayoutGroup, LayoutGroup> {
public:
    enum class Corner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    const char* TypeName() const override { return "GridLayoutGroup"; }

    Corner startCorner() const { return start_corner_; }
    void SetStartCorner(Corner c) { Set(start_corner_, c); }
    Axis startAxis() const { return start_axis_; }
    void SetStartAxis(Axis a) { Set(start_axis_, a); }
    Vector2 cellSize() const { return cell_size_; }
    void SetCellSize(Vector2 v) { Set(cell_size_, v); }
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v) { Set(spacing_, v); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c) { Set(constraint_, c); }
    // At least 1.
    int constraintCount() const { return constraint_count_; }
    void SetConstraintCount(int n) { Set(constraint_count_, n < 1 ? 1 : n); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

private:
    void SetCellsAlongAxis(int axis);
    Corner start_corner_ = Corner::UpperLeft;
    Axis start_axis_ = Axis::Horizontal;
    Vector2 cell_size_{100, 100};
    Vector2 spacing_;
    Constraint constraint_ = Constraint::Flexible;
    int constraint_count_ = 2;
};

}  // namespace engine

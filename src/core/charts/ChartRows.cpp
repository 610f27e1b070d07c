#include "core/charts/ChartRows.h"

#include <algorithm>
#include <cmath>

void ChartRows::SetRowCount(int count) {
    count = std::max(count, 0);
    const double fill = values.isEmpty() ? 0.0 : values.last();
    values.resize(count, fill);
    if (currentRow > count)
        currentRow = count;
    if (count > 0 && currentRow < 1)
        currentRow = 1;
}

bool ChartRows::SetRow(int row) {
    if (row < 1 || row > RowCount())
        return false;
    currentRow = row;
    return true;
}

double ChartRows::Value(int row) const {
    return row >= 1 && row <= RowCount() ? values[row - 1] : 0.0;
}

bool ChartRows::SetValue(int row, double value) {
    if (!SetRow(row))
        return false;
    values[row - 1] = value;
    return true;
}

void ChartRows::CopyFrom(const ChartRows& other) {
    values = other.values;
    currentRow = RowCount();
}

std::optional<AxisRange> ShowableRange(double minimum, double maximum) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return std::nullopt;
    if (minimum > maximum)
        std::swap(minimum, maximum);
    if (minimum == maximum) {
        // The span of the default percent scale around the value, or one unit around zero.
        const double half = minimum == 0 ? 1.0 : std::abs(minimum) * 0.001;
        return AxisRange{minimum - half, maximum + half};
    }
    return AxisRange{minimum, maximum};
}

// The chart goes to the view's constructor: a view built without one makes its own, and
// setChart() would leave that one behind undeleted.

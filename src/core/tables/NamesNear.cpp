/*
 * Scores each candidate by its edit distance from the typed text, keeps the close ones and those
 * the typed text begins, and returns them nearest first without repeats.
 */
#include "core/tables/NamesNear.h"

#include <algorithm>
#include <vector>

namespace {

int EditDistance(const QString& a, const QString& b) {
    // One row of the distance table is enough: it starts as the cost of building each beginning of
    // `b` from nothing.
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, since the next column needs it as its diagonal.
            const int above = row[static_cast<std::size_t>(j)];
            const int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

QStringList NamesNear(const QString& typed, const QStringList& names) {
    std::vector<std::pair<int, QString>> near;
    for (const QString& name : names) {
        const int distance = EditDistance(typed, name);
        // A beginning counts too: "conf" for "config".
        if (distance <= 2 || (typed.size() >= 2 && name.startsWith(typed, Qt::CaseInsensitive)))
            near.emplace_back(distance, name);
    }
    // Names at equal distance keep the order they have in `names`.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList found;
    for (const auto& entry : near)
        if (!found.contains(entry.second))
            found << entry.second;
    return found;
}

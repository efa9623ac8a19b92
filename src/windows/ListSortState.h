#pragma once

#include <Qt>

// How the item list is sorted: not at all (job order), or by one column in one direction. Clicking the
// sorted column's header switches sorting off; clicking another column reverses the direction and sorts by it.
class ListSortState {
public:
    bool sorted() const { return m_column >= 0; }
    int column() const { return m_column; }
    Qt::SortOrder order() const { return m_order; }

    void headerClicked(int column);

private:
    int m_column = -1;
    Qt::SortOrder m_order = Qt::DescendingOrder; // the first click sorts ascending
};

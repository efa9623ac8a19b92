/*
 * Applies a header click to the sorted column and the direction.
 */
#include "windows/ListSortState.h"

void ListSortState::headerClicked(int column)
{
    if (column == m_column) {
        m_column = -1;
        return;
    }
    // The direction toggles on each click on a new column, whichever column it is.
    m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_column = column;
}

#pragma once

#include <QString>

class AppContext;
class QWidget;
class Recordset;

// The record binding of forms that edit one row of a table (the item editor, the schedule editor): a control
// takes part when it carries a column name in the property "qvColumn". The form needs a label named "lblId"
// bound to the column that numbers the rows; it holds the row's number, "0" for a new row.
namespace RecordBinding {
inline constexpr const char* ColumnProperty = "qvColumn";
// Binds a control (text box, check box, label, combo box with entry keys in Qt::UserRole) to a column.
void bindColumn(QWidget* control, const QString& column);
} // namespace RecordBinding

// Fills the form from the row numbered itemNumber, on which the record set then stands; 0 fills it as a new
// row (text boxes and labels empty, check boxes the columns' defaults). Problems are reported through the
// message call and leave the form unfilled.
void loadFormFromRecord(AppContext& ctx, QWidget* form, Recordset& rs, int itemNumber);

// Writes the form's text boxes and check boxes into the row that lblId numbers, or into a new row numbered the
// highest existing number + 1 when lblId is "0"; the record set then stands on that row. Errors are ignored.
void saveFormToRecord(QWidget* form, Recordset& rs);

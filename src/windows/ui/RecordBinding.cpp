/*
 * Moves values between a form's controls and one row of a record set. Controls are tied to columns
 * by a widget property set through bindColumn. The label named lblId carries the key column, and
 * its text carries the row's number, where "0" means a new row. loadFormFromRecord finds the row,
 * or takes the column defaults for a new one, and fills every bound control. saveFormToRecord
 * reads the number back from that label, finds or appends the row, and writes line edits and check
 * boxes into it.
 */
#include "windows/ui/RecordBinding.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QString columnOf(const QWidget* control)
{
    return control->property(RecordBinding::ColumnProperty).toString();
}

QList<QWidget*> boundControls(QWidget* form)
{
    QList<QWidget*> controls = form->findChildren<QWidget*>();
    // Widgets without a column are dropped; the lblId label has one, so it is filled like the
    // others and then overwritten with the number.
    controls.removeIf([](const QWidget* control) { return columnOf(control).isEmpty(); });
    return controls;
}

QLabel* idLabel(QWidget* form)
{
    return form->findChild<QLabel*>(u"lblId"_s);
}

// Puts the record set on the first row whose idColumn reads idText; Eof when there is none.
void findRow(Recordset& rs, const QString& idColumn, const QString& idText)
{
    rs.moveFirst();
    // The criterion joins column and number, e.g. "<idColumn>=12".
    rs.find(idColumn + u'=' + idText);
}

void fillControl(QWidget* control, const QVariant& value, bool newRow)
{
    // For a new row, text controls start empty, but a check box still takes the truth of the
    // default value.
    const QString text = newRow ? QString() : Recordset::textForm(value);
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(value.toBool());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Entries are matched by their data; no match gives index -1, and an editable combo then
        // shows the text itself, with "0" shown as empty.
        const int entry = combo->findData(text);
        combo->setCurrentIndex(entry);
        if (entry < 0 && combo->isEditable())
            combo->setEditText(text == u"0"_s ? QString() : text);
    }
}

// The value converted to the type of the column; none when the column is unknown or the value does not fit.
QVariant valueForColumn(const Recordset& rs, const QString& column, QVariant value)
{
    const RecordsetColumn* found = rs.columnList()->find(column);
    if (!found || !RsType::isKnown(found->dataType))
        return {};
    // Converts to the type of the column type's zero value: "12" into an integer column gives 12,
    // while a value that cannot convert gives none.
    if (!value.convert(RsType::zeroValue(found->dataType).metaType()))
        return {};
    return value;
}
} // namespace

namespace RecordBinding {
void bindColumn(QWidget* control, const QString& column)
{
    control->setProperty(ColumnProperty, column);
}
} // namespace RecordBinding

void loadFormFromRecord(AppContext& ctx, QWidget* form, Recordset& rs, int itemNumber)
{
    QLabel* id = idLabel(form);
    const QString idColumn = id ? columnOf(id) : QString();
    if (idColumn.isEmpty()) {
        showMessage(ctx,
                    {.text = ctx.tr(
                         u"Das Formular muss ein Label mit Namen lblId und dem entsprechenden Datenfeld enthalten!"_s),
                     .buttons = vb::Exclamation});
        return;
    }
    QString controlName;
    try {
        // Number 0 skips the search, and the controls get the column defaults.
        const bool newRow = itemNumber == 0;
        if (!newRow) {
            findRow(rs, idColumn, QString::number(itemNumber));
            if (rs.eof()) {
                showMessage(ctx, {.text = ctx.tr(u"Datensatz konnte nicht gefunden werden: %1"_s,
                                                 {QString::number(itemNumber)}),
                                  .buttons = vb::Critical});
                return;
            }
        }
        for (QWidget* control : boundControls(form)) {
            // Kept so that an error message can name the control that failed.
            controlName = control->objectName();
            const QString column = columnOf(control);
            fillControl(control, newRow ? rs.columnDefaultValue(column) : rs.field(column), newRow);
        }
        // The number label tells a new row by its "0".
        id->setText(QString::number(itemNumber));
    } catch (const QvError& error) {
        showMessage(ctx,
                    {.text = controlName.isEmpty() ? error.description() : error.description() + u": "_s + controlName,
                     .buttons = vb::Critical});
    }
}

void saveFormToRecord(QWidget* form, Recordset& rs)
{
    QLabel* id = idLabel(form);
    const QString idColumn = id ? columnOf(id) : QString();
    if (idColumn.isEmpty())
        return;
    try {
        // Any text but "0" is taken as the key of an existing row.
        if (id->text() != u"0"_s) {
            findRow(rs, idColumn, id->text());
        } else {
            qint32 highest = 0;
            // Scanned on a clone so that rs keeps its position until addNew; keys 3 and 7 give 8,
            // and an empty set gives 1.
            for (auto cursor = rs.clone(); !cursor->eof(); cursor->moveNext())
                highest = std::max(highest, cursor->field(idColumn).toInt());
            rs.addNew();
            rs.setField(idColumn, valueForColumn(rs, idColumn, highest + 1));
        }
        for (QWidget* control : boundControls(form)) {
            QVariant value;
            // Labels and combo boxes are not written back; only line edits and check boxes (as 1
            // or 0) are.
            if (const auto* box = qobject_cast<QLineEdit*>(control))
                value = box->text();
            else if (const auto* check = qobject_cast<QCheckBox*>(control))
                value = check->isChecked() ? 1 : 0;
            else
                continue;
            const QString column = columnOf(control);
            // A value that does not fit its column leaves that field as it was.
            if (const QVariant converted = valueForColumn(rs, column, value); converted.isValid())
                rs.setField(column, converted);
        }
    } catch (const QvError&) {
        // Saving the form leaves the row as far as it got.
    }
}

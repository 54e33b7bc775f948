/*
 * Writes a grid's visible columns to a stream, reading names and cells through the grid's model.
 * One pass over the columns collects their model indexes along with the header names; the rows
 * then use the same indexes, so header and cells stay aligned when hidden columns are skipped.
 */
#include "desk/GridCsv.h"

#include "platform/data/DataSet.h"
#include "platform/text/Gbk.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridModel.h"

#include <vector>

QString CsvField(const QString& value) {
    const bool quote = value.contains(',') || value.contains('"') || value.contains('\n') ||
                       value.contains('\r') ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote) {
        return value;
    }
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

void WriteGridCsv(TDBGridEh* grid, std::ostream& out, TCsvHeader header) {
    TGridModel* model = grid->Model();
    std::vector<int> columns;
    QStringList names;
    for (int col = 0; col < model->columnCount(); ++col) {
        if (!model->Visible(col)) {
            continue;
        }
        columns.push_back(col);
        QString name;
        if (header == TCsvHeader::Titles) {
            name = model->Caption(col);
        } else if (const TColumnEh* column = model->Column(col)) {
            name = gbk::toQString(column->FieldName());
        } else if (TDataSet* dataSet = model->DataSet(); dataSet && model->FieldIndex(col) >= 0) {
            name = gbk::toQString(dataSet->Fields(model->FieldIndex(col))->FieldName());
        }
        // Added even when no name was found, so the header keeps one field per column.
        names << CsvField(name);
    }
    const auto writeLine = [&](const QStringList& fields) {
        const QByteArray line = fields.join(',').toUtf8() + '\n';
        out.write(line.constData(), line.size());
    };
    // The mark must precede the header line, as it counts only at the very start.
    if (header == TCsvHeader::Titles) {
        out.write("\xEF\xBB\xBF", 3);
    }
    writeLine(names);
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        QStringList fields;
        fields.reserve(static_cast<qsizetype>(columns.size()));
        for (const int col : columns) {
            fields << CsvField(model->CellText(row, col));
        }
        writeLine(fields);
    }
}

#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <vector>

struct DocRowRecord;

// The rows of the document manager's table: the channel's documents, the newest first, or
// one placeholder row while there are none. A row's record holds its state; the widgets
// that show it are made by the dialog for the rows in view, so the table holds thousands
// of documents at the cost of a few rows. GUI thread.
class DocTableModel : public QAbstractTableModel
{
	Q_OBJECT

public:
	static constexpr int FileIdRole = Qt::UserRole + 1;
	static constexpr int FilePathRole = Qt::UserRole + 2;
	static constexpr int DocTypeRole = Qt::UserRole + 3;

	explicit DocTableModel(QObject *parent);
	~DocTableModel() override;

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

	// The placeholder row stands alone.
	bool IsEmpty() const { return records.empty(); }
	int Count() const { return int(records.size()); }
	// The record of a table row; null for the placeholder row.
	DocRowRecord *At(int row) const;
	int RowOf(const DocRowRecord *record) const;
	// Puts records at the top, the last one given topmost (each is taken as the newest).
	void AddAtTop(std::vector<std::unique_ptr<DocRowRecord>> added);
	// Puts records at the bottom, in the order given (older ones than those in the table).
	void AddAtBottom(std::vector<std::unique_ptr<DocRowRecord>> added);
	void Remove(const DocRowRecord *record);
	void Clear();

private:
	std::vector<std::unique_ptr<DocRowRecord>> records;
};

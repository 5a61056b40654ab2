#pragma once

#include "UFuncColor.h"
#include "UPointViewModel.h"

#include <QDialog>

class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

// The operating-point view: the samples of one point as an editable table drawn from
// TPointViewModel, each value coloured by its distance from what the point expects.
// Table row i is the model's row i + 1 (the model's header row is the table's header).
class TFRT : public QDialog {
    Q_OBJECT
public:
    explicit TFRT(std::unique_ptr<TPointViewModel> Model, QWidget* Parent = nullptr);

    TPointViewModel& Model() { return PointView; }
    // Shows point RtNum (not modal, raised when shown already) with the grid's RPM and throttle.
    void ShowPointView(int RtNum, int Rpm, int Dros);
    // "Удалить запись" for a table row; "Сохранить".
    void DeleteRow(int TableRow);
    void Save();
    // A live sample was kept by point RtNum: while that point is shown, its new samples appear
    // as rows marked new.
    void PointSampleKept(int RtNum);

    // The colour of every cell, by the model's rows and columns; lives as long as the window.
    TGridTableColor PointViewColors;

    QLabel* RpmValue = nullptr;
    QLabel* DrosValue = nullptr;
    QTableWidget* Table = nullptr;
    QMenu* RowMenu = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<TPointViewModel> OwnedModel;
    TPointViewModel& PointView;
    bool Filling = false;

    // Column widths and the table's width within Room pixels.
    void FitColumns(int Room);
    // The model's texts into the table from table row FirstRow on, then the colours of all.
    void FillPointView(int FirstRow = 0);
    void ColorPointView();
    void PaintCell(int Row, int Column);
    void CellEdited(int TableRow, int Column);
};

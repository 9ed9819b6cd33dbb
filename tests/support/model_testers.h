#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QObject>

// Watches every item model under `root` for as long as it lives: each change it signals is
// checked against the rules of QAbstractItemModel (row counts, parents, indexes, data types),
// and a breach fails the test that caused it. Returns how many models are watched.
inline int watchItemModels(QObject &root)
{
    int watched = 0;
    for (QAbstractItemModel *model : root.findChildren<QAbstractItemModel *>()) {
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
        ++watched;
    }
    return watched;
}

#pragma once

// The public CFDI files kept beside the project (../shared/corpus), when they are there:
// tests that read them skip without them.
#include <QDir>
#include <gtest/gtest.h>

inline QDir corpus() {
    return QDir(QStringLiteral(VELKARO_CORPUS_DIR));
}

#define SKIP_WITHOUT_CORPUS()                                                                      \
    if (!corpus().exists())                                                                        \
    GTEST_SKIP() << "no corpus at " VELKARO_CORPUS_DIR

#pragma once

#include <QList>
#include <QString>

// Several application servers on one PostgreSQL database (see soak_cluster.cpp).
struct TClusterOptions
{
    QList<int> serverCounts; // one run per count, e.g. 1, 2, 3
    int clients = 64;
    int seconds = 30;
    int killAfterSeconds = 10; // the kill run: SIGKILL one of two servers after this long
    bool killRun = true;
    QString server; // the veskoappserver program
};

int RunCluster(const TClusterOptions &Options);

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Several application servers on one PostgreSQL database (see soak_cluster.cpp).
struct TClusterOptions
{
    QList<int> serverCounts; // one run per count, e.g. 1, 2, 3
    int clients = 64;
    int seconds = 30;
    int killAfterSeconds = 10; // the kill run: SIGKILL one of two servers after this long
    bool killRun = true;
    QString server; // the veskoappserver program
    // Server i runs on the processors of entry i (cycled); none: wherever the
    // system puts it. Pins every server to cores of its own, away from the
    // clients and the database server.
    QList<QList<int>> serverCpus;
    // Client i logs in i times this long after the first: an office does not
    // log in all at the same instant, and the server lets only a few password
    // logins from one address run at once.
    int startSpreadMs = 50;
    // NAME=VALUE settings of every server (--set).
    QStringList serverSettings;
};

// "4/5/6-7": server 1 on processor 4, server 2 on 5, server 3 on 6 and 7.
QList<QList<int>> ParseServerCpus(const QString &Text);

int RunCluster(const TClusterOptions &Options);

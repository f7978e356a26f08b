#pragma once

#include <QString>

// Outcome of one store operation: 0 on success, else the code that the reply carries as "errcode".
struct StoreResult {
    enum Code {
        Ok = 0,
        BadRequest = 400,
        Unauthorized = 401,
        NotFound = 404,
        Conflict = 409,
        Internal = 500,
    };

    int code = Ok;
    QString message;

    bool IsOk() const { return code == Ok; }

    static StoreResult Success() { return {}; }
    static StoreResult Fail(int code, const QString &message) { return {code, message}; }
    static StoreResult DbError() { return {Internal, QStringLiteral("服务器数据库错误")}; }
};

#include "fixture.h"

#include "erp/erp_server.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace kittest {

namespace {
std::string randomSecret(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < length; ++i)
        s += alphabet[QRandomGenerator::global()->bounded(36)];
    return s;
}
} // namespace

Demo& demo()
{
    static std::unique_ptr<Demo> d;
    static std::unique_ptr<QTemporaryDir> dir;
    if (d)
        return *d;
    dir = std::make_unique<QTemporaryDir>();
    d = std::make_unique<Demo>();
    d->path = QDir(dir->path()).filePath("erp.db").toStdString();
    d->user = "NORVA";
    d->password = "Pw" + randomSecret(14);
    d->rolePassword = randomSecret(29);
    erp::installServer();
    erp::DemoOptions o;
    o.boxes = 200;
    o.userName = d->user;
    o.password = d->password;
    o.rolePassword = d->rolePassword;
    erp::createDemoDatabase(d->path, o);
    db::ParamList p;
    p.setValue("SERVER NAME", d->path);
    p.setValue("USER NAME", d->user);
    p.setValue("PASSWORD", d->password);
    d->handle = db::Session::defaultSession().openConnection(p);
    d->database = new db::Database("Data_Base");   // lives for the program
    d->database->setHandle(d->handle);
    exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
    return *d;
}

void exec(const std::string& sql)
{
    demo();
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.execSql();
}

std::string scalar(const std::string& sql)
{
    demo();
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.open();
    return q.eof() ? std::string() : q.field(0).asString();
}

int count(const std::string& table) { return std::stoi(scalar("select count(*) from " + table)); }

} // namespace kittest

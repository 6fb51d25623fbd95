// Creating the database on the server: refusals, replacing, nothing left
// after a failure, roles that exist already, the tool.
#include "fixture.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <set>

using namespace pgtest;

namespace {

// Gives back the message of the exception, or an empty string when the creation succeeds, so one
// comparison can test either result. Only exceptions derived from std::exception are turned into
// text; others go on to the test runner.
std::string createError(const std::string& target, const erp::DemoOptions& o)
{
    try {
        erp::createDemoDatabase(target, o);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(ErpPgCreate, ExistingDatabaseIsRefusedUnlessForced)
{
    PG_REQUIRED();
    // 30 boxes here and 40 in the forced run below, so the last count tells which of the two
    // creations filled the table.
    Database db(30);
    db.create();
    {
        auto admin = db.admin();
        // The demo has no such table, so finding it later means the old database is still there,
        // and missing it means the database was really replaced.
        ASSERT_EQ(admin->exec("CREATE TABLE public.marca (a int)"), "");
    }
    const std::string e = createError(db.uri(), db.options());
    EXPECT_NE(e.find("already exists"), std::string::npos) << e;
    {
        auto admin = db.admin();
        EXPECT_EQ(admin->count("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'marca'"), 1); // untouched
    }
    // A user connected to the old database does not stop the replacement.
    auto user = db.login();
    // The open session matters: PostgreSQL refuses to drop a database while others are connected,
    // so without it the forced run would not show that such users are dealt with.
    ASSERT_TRUE(user->ok());
    db.options().force = true;
    db.options().boxes = 40;
    EXPECT_EQ(createError(db.uri(), db.options()), "");
    auto admin = db.admin();
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'marca'"), 0);
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\""), 40);
}

TEST(ErpPgCreate, TargetsThatAreRefused)
{
    PG_REQUIRED();
    Database db(10);
    // A fresh random part keeps the search for this text in the messages from matching by chance.
    const std::string secret = "Segredo" + freshSecret(12);
    const Server s = server();
    struct Case {
        const char* what;
        std::string target;
        std::string expected;
    };
    // Each target must fail for its own reason, so each case carries the words its message must
    // contain. The host goes in the query part, where a socket directory fits as well as a host
    // name. The "&password=" case relies on db.uri() already having a query part.
    const Case cases[] = {
        {"password in the URI",
         "postgresql://" + s.user + ":" + secret + "@/" + db.name() + "?host=" + s.host + "&port=" + s.port,
         "must not contain a password"},
        {"password as a parameter", db.uri() + "&password=" + secret, "must not contain a password"},
        {"no database", "postgresql:///?host=" + s.host + "&port=" + s.port, "names no database"},
        {"the maintenance database", uriFor("postgres"), "server's own database"},
        {"a template", uriFor("template1"), "server's own database"},
        {"not a URI", "postgresql://[bad", "invalid database URI"},
    };
    for (const auto& k : cases) {
        const std::string e = createError(k.target, db.options());
        EXPECT_NE(e.find(k.expected), std::string::npos) << k.what << ": " << e;
        // The message may quote the target, but must not repeat the password from it.
        EXPECT_EQ(e.find(secret), std::string::npos) << k.what;
    }
    EXPECT_FALSE(databaseExists(db.name()));
    EXPECT_FALSE(roleExists(db.user()));
    // Role names are checked before anything is made.
    db.options().userName = "norva\"; DROP ROLE x; --";
    // The double quote in the name would end a quoted identifier in SQL, and the rest would be
    // read as statements of its own.
    EXPECT_NE(createError(db.uri(), db.options()).find("not a valid role name"), std::string::npos);
    EXPECT_FALSE(databaseExists(db.name()));
}

TEST(ErpPgCreate, NothingIsLeftAfterAFailure)
{
    PG_REQUIRED();
    Database db(500);
    // The restricted user would be an administrator of the server: refused
    // after the data are loaded and the first role made.
    const std::string superuser = db.restricted();
    {
        Conn admin("postgres");
        // Roles belong to the server, so this one can be made before the test's database exists.
        // Having the restricted user's name, it is met by the creation as a role that is already
        // there.
        ASSERT_EQ(admin.exec("CREATE ROLE \"" + superuser + "\" SUPERUSER NOLOGIN"), "");
    }
    const std::string e = createError(db.uri(), db.options());
    EXPECT_NE(e.find("administers the server"), std::string::npos) << e;
    EXPECT_FALSE(databaseExists(db.name()));
    // The role made by the failed run must go, while the one that existed before must stay as it
    // was.
    EXPECT_FALSE(roleExists(db.user()));
    // The administrator keeps its rights.
    Conn admin("postgres");
    EXPECT_EQ(admin.text("SELECT rolsuper::text FROM pg_roles WHERE rolname = $1", {superuser}),
              std::optional<std::string>("true"));
}

TEST(ErpPgCreate, ExistingRolesGetTheirPasswordReset)
{
    PG_REQUIRED();
    Database first(10), second(10);
    first.create();
    // Same user in a second database, another password, made inactive first.
    {
        Conn admin("postgres");
        // Two changes for the second creation to undo: NOLOGIN would make the new login below
        // fail, and CREATEDB is an extra right that must be gone at the end.
        ASSERT_EQ(admin.exec("ALTER ROLE \"" + first.user() + "\" NOLOGIN CREATEDB"), "");
    }
    const std::string newPassword = freshSecret(20);
    second.options().userName = first.user();
    second.options().password = newPassword;
    second.options().restrictedPassword.clear();
    second.create();
    Conn oldPassword(second.name(), first.user(), first.password());
    // This holds only where the server asks for passwords; with trust authentication any password
    // would get in.
    EXPECT_FALSE(oldPassword.ok());
    Conn fresh(second.name(), first.user(), newPassword);
    EXPECT_TRUE(fresh.ok()) << fresh.loginError();
    Conn onFirst(first.name(), first.user(), newPassword);
    EXPECT_TRUE(onFirst.ok()) << onFirst.loginError(); // roles are the server's, not a database's
    Conn admin("postgres");
    EXPECT_EQ(admin.text("SELECT rolcreatedb::text FROM pg_roles WHERE rolname = $1", {first.user()}),
              std::optional<std::string>("false"));
    // The users of one database cannot connect to another one.
    Conn stranger(second.name(), first.restricted(), first.restrictedPassword(), false);
    EXPECT_FALSE(stranger.ok());
    // The text is checked too, because a wrong password would also make the connection fail,
    // without showing that the right to connect is missing.
    EXPECT_NE(stranger.loginError().find("permission denied for database"), std::string::npos) << stranger.loginError();
}

TEST(ErpPgCreate, ToolRefusesAUriWithAPassword)
{
    PG_REQUIRED();
    Database db(10);
    const std::string secret = "Segredo" + freshSecret(10);
    const Server s = server();
    // The variables are set for the tool alone. Single quotes keep the shell from acting on the &
    // and ? of the URI, and 2>&1 brings the error text into the pipe, since popen reads standard
    // output only.
    const std::string cmd = "env EST026_USER_NAME=norva_x EST026_PASSWORD=Aa1234567 EST026_ROLE_PASSWORD=Bb1234567 " +
        std::string(EST026_ERP_TOOL) + " create --boxes 5 'postgresql://" + s.user + ":" + secret + "@/" + db.name() +
        "?host=" + s.host + "&port=" + s.port + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int st = pclose(p);
    // pclose returns a wait status, not the exit code. A tool killed by a signal counts as -1, so
    // a crash cannot pass for the expected exit code 1.
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1) << out;
    EXPECT_NE(out.find("must not contain a password"), std::string::npos) << out;
    EXPECT_EQ(out.find(secret), std::string::npos);
    EXPECT_FALSE(databaseExists(db.name()));
}

// Needs no server, as only names are computed. PostgreSQL cuts identifiers to 63 bytes, so longer
// names that differ only at the end would become the same role.
TEST(ErpPgCreate, RoutineOwnerNamesFitTheServerAndDifferPerDatabase)
{
    const std::string longName(70, 'a');
    struct Case {
        const char* what;
        std::string database;
    };
    // "_routines" takes 9 bytes: 54 + 9 = 63 just fits, 55 + 9 = 64 does not. In the last case the
    // two accented letters take bytes 36-37 and 38-39, so a cut after byte 36 or 38 would split
    // one.
    const Case cases[] = {
        {"short", "est026"},
        {"longest that keeps its whole name", std::string(54, 'b')},
        {"one more", std::string(55, 'b')},
        {"long", longName},
        {"long, last letter differs", longName.substr(0, 69) + "z"},
        {"long, accented letters across the cut", std::string(36, 'c') + "ção" + std::string(30, 'd')},
    };
    std::set<std::string> names;
    for (const auto& k : cases) {
        const std::string owner = erp::pg::routineOwnerName(k.database);
        EXPECT_LE(owner.size(), 63u) << k.what;
        EXPECT_TRUE(names.insert(owner).second) << k.what << ": " << owner;
        // The name must come out the same every time, since the role is found again later by
        // computing it from the database name.
        EXPECT_EQ(erp::pg::routineOwnerName(k.database), owner) << k.what;
        if (k.database.size() <= 54) { EXPECT_EQ(owner, k.database + "_routines") << k.what; }
        // whole UTF-8 characters only
        size_t i = 0;
        while (i < owner.size()) {
            const unsigned char b = static_cast<unsigned char>(owner[i]);
            // The first byte tells the length of the character: 0xC3 >> 5 is 6, so two bytes. A
            // continuation byte such as 0xA7 gives 0 and fails the assertion, which also keeps the
            // loop from standing still.
            const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
            ASSERT_NE(n, 0u) << k.what << ": " << owner;
            for (size_t j = 1; j < n; ++j)
                ASSERT_TRUE(i + j < owner.size() && (static_cast<unsigned char>(owner[i + j]) & 0xC0) == 0x80)
                    << k.what << ": " << owner;
            i += n;
        }
    }
}

TEST(ErpPgCreate, RoutineOwnerOfAnEarlierCreationIsResetOrRefused)
{
    PG_REQUIRED();
    Database db(10);
    db.create();
    const std::string owner = erp::pg::routineOwnerName(db.name());
    db.options().force = true;
    {
        Conn admin("postgres");
        ASSERT_EQ(admin.exec("ALTER ROLE \"" + owner + "\" LOGIN"), "");
    }
    // a role of that name that can log in is nobody's to take over
    const std::string e = createError(db.uri(), db.options());
    EXPECT_NE(e.find("cannot own the database's routines"), std::string::npos) << e;
    // The forced run does not bring the old database back when it fails, so none is left.
    EXPECT_FALSE(databaseExists(db.name()));
    EXPECT_TRUE(roleExists(owner)); // not this run's to drop
    {
        Conn admin("postgres");
        ASSERT_EQ(admin.exec("ALTER ROLE \"" + owner + "\" NOLOGIN"), "");
        // a member could act as the owner: the membership goes
        ASSERT_EQ(admin.exec("GRANT \"" + owner + "\" TO \"" + db.restricted() + "\""), "");
    }
    EXPECT_EQ(createError(db.uri(), db.options()), "");
    Conn admin("postgres");
    // pg_auth_members has a row per membership, and roleid is the role that was granted, so zero
    // rows means nobody can act as the owner.
    EXPECT_EQ(
        admin.count("SELECT COUNT(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid WHERE r.rolname = '" +
                    owner + "'"),
        0);
    auto c = db.login();
    ASSERT_TRUE(c->ok()) << c->loginError();
    // An ordinary user can still switch role through the routine after the owner role was taken
    // over again.
    EXPECT_EQ(c->exec("SELECT public.ora_set_role('NORVA_USER', $1)", {db.rolePassword()}), "");
}

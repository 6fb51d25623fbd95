// An ordinary ERP login (with the role password, which every user's settings
// hold) trying to act as another role: triggers and rules on every object of
// its session, temporary objects under every name of the database, every
// routine it may call, called with what it likes.  Afterwards no role has
// gained anything and no code of the attacker ran as anyone else.  Run for a
// database made by the instance's superuser and for one made by a database
// owner that is no superuser.
#include "fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace pgtest;

namespace {

enum class Creator { Superuser, DatabaseOwner };

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

// Runs a script of several statements; the server's message on failure.
std::string script(Conn& c, const std::string& sql)
{
    PGresult* r = PQexec(c.get(), sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    std::string m;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) m = PQresultErrorMessage(r);
    PQclear(r);
    return m;
}

bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A login role with CREATEDB and CREATEROLE (no superuser) that makes the
// database; libpq finds its password in a password file of the test's own
// (the instance's lines first), named by PGPASSFILE while it lives.
class OwnerLogin {
public:
    OwnerLogin()
    {
        name_ = "est026_dono_" + randomText(10, "abcdefghijklmnopqrstuvwxyz0123456789");
        const std::string password = randomText(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        Conn admin("postgres");
        char* verifier = PQencryptPasswordConn(admin.get(), password.c_str(), name_.c_str(), "scram-sha-256");
        if (!verifier) throw std::runtime_error("cannot compute a verifier");
        const std::string v = verifier;
        PQfreemem(verifier);
        const std::string e =
            admin.exec("CREATE ROLE " + quotedName(name_) + " LOGIN CREATEDB CREATEROLE PASSWORD '" + v + "'");
        if (!e.empty()) throw std::runtime_error("owner login: " + e);
        std::string lines;
        if (const char* old = std::getenv("PGPASSFILE")) {
            previous_ = old;
            std::ifstream in(old);
            std::stringstream all;
            all << in.rdbuf();
            lines = all.str();
            if (!lines.empty() && lines.back() != '\n') lines += '\n';
        }
        lines += "*:*:*:" + name_ + ":" + password + "\n";
        file_ = (tempDir() / ("pgpass-" + name_)).string();
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            throw std::runtime_error("cannot write the password file");
        ::close(fd);
        ::setenv("PGPASSFILE", file_.c_str(), 1);
    }
    ~OwnerLogin()
    {
        if (previous_.empty())
            ::unsetenv("PGPASSFILE");
        else
            ::setenv("PGPASSFILE", previous_.c_str(), 1);
        ::unlink(file_.c_str());
        try {
            Conn admin("postgres");
            admin.exec("DROP ROLE IF EXISTS " + quotedName(name_));
        } catch (...) {
        }
    }
    OwnerLogin(const OwnerLogin&) = delete;
    OwnerLogin& operator=(const OwnerLogin&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_, previous_, file_;
};

// What can grant or show a privilege, as the administrator sees it (an
// access list that was never set is the default one written out): the
// attributes and memberships of the roles that matter here (roles are the
// server's: other tests' roles come and go meanwhile), and, in the ERP
// database, every owner, access list, routine, trigger, rule, setting and
// the content of every shared table, with what the attacker may do on each
// object.
std::vector<std::string> snapshot(Conn& admin, const std::vector<std::string>& roles, const std::string& attacker)
{
    std::string list = "{";
    for (const auto& r : roles) list += (list.size() > 1 ? ",\"" : "\"") + r + "\"";
    list += "}";
    // the parameter $1: the roles that matter, or the attacker
    enum class Params { None, Roles, Attacker };
    const std::vector<std::pair<Params, std::string>> queries = {
        {Params::Roles,
         "SELECT rolname, rolsuper, rolinherit, rolcreaterole, rolcreatedb, rolcanlogin, rolreplication, rolbypassrls, "
         "rolconnlimit FROM pg_roles WHERE rolname = ANY($1::text[]) ORDER BY 1"},
        {Params::Roles,
         "SELECT r.rolname, m.rolname, a.admin_option FROM pg_auth_members a JOIN pg_roles r ON r.oid = a.roleid "
         "JOIN pg_roles m ON m.oid = a.member WHERE m.rolname = ANY($1::text[]) "
         "OR (r.rolname = ANY($1::text[]) AND r.rolname <> 'NORVA_USER') ORDER BY 1, 2"},
        {Params::Roles,
         "SELECT coalesce(d.datname, '-'), coalesce(r.rolname, '-'), s.setconfig::text FROM pg_db_role_setting s "
         "LEFT JOIN pg_database d ON d.oid = s.setdatabase LEFT JOIN pg_roles r ON r.oid = s.setrole "
         "WHERE (s.setdatabase = 0 OR d.datname = current_database()) AND (s.setrole = 0 OR r.rolname = ANY($1::text[])) "
         "ORDER BY 1, 2"},
        {Params::Attacker,
         "SELECT datname, datdba::regrole::text, coalesce(datacl, acldefault('d', datdba))::text, has_database_privilege($1::name, oid, 'CREATE') "
         "FROM pg_database WHERE datname = current_database()"},
        {Params::Attacker,
         "SELECT nspname, nspowner::regrole::text, coalesce(nspacl, acldefault('n', nspowner))::text, has_schema_privilege($1::name, oid, 'CREATE'), "
         "has_schema_privilege($1::name, oid, 'USAGE') FROM pg_namespace WHERE nspname !~ '^pg_(toast_)?temp_' ORDER BY 1"},
        {Params::Attacker,
         "SELECT c.oid::regclass::text, c.relkind, c.relowner::regrole::text, coalesce(c.relacl, acldefault(CASE c.relkind WHEN 'S' THEN 's' ELSE 'r' END::\"char\", c.relowner))::text, "
         "c.relrowsecurity, has_table_privilege($1::name, c.oid, 'SELECT'), has_table_privilege($1::name, c.oid, 'INSERT'), "
         "has_table_privilege($1::name, c.oid, 'UPDATE'), has_table_privilege($1::name, c.oid, 'DELETE'), "
         "has_table_privilege($1::name, c.oid, 'TRUNCATE'), has_table_privilege($1::name, c.oid, 'TRIGGER') "
         "FROM pg_class c WHERE c.relpersistence <> 't' AND c.relkind IN ('r', 'v', 'm', 'p', 'f', 'S') ORDER BY 1"},
        {Params::Attacker,
         "SELECT p.oid::regprocedure::text, p.proowner::regrole::text, coalesce(p.proacl, acldefault('f', p.proowner))::text, p.prosecdef, "
         "coalesce(p.proconfig::text, ''), md5(coalesce(p.prosrc, '')), has_function_privilege($1::name, p.oid, 'EXECUTE') "
         "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname !~ '^pg_temp_' ORDER BY 1"},
        {Params::None,
         "SELECT t.tgrelid::regclass::text, t.tgname, t.tgfoid::regprocedure::text, t.tgenabled FROM pg_trigger t "
         "JOIN pg_class c ON c.oid = t.tgrelid WHERE c.relpersistence <> 't' ORDER BY 1, 2"},
        {Params::None,
         "SELECT w.ev_class::regclass::text, w.rulename, md5(w.ev_action::text) FROM pg_rewrite w "
         "JOIN pg_class c ON c.oid = w.ev_class WHERE c.relpersistence <> 't' ORDER BY 1, 2"},
        {Params::None, "SELECT evtname, evtowner::regrole::text FROM pg_event_trigger ORDER BY 1"},
        {Params::None, "SELECT extname, extowner::regrole::text FROM pg_extension ORDER BY 1"},
        {Params::None,
         "SELECT defaclrole::regrole::text, defaclnamespace, defaclacl::text FROM pg_default_acl ORDER BY 1, 2"},
        {Params::None, "SELECT polrelid::regclass::text, polname FROM pg_policy ORDER BY 1, 2"},
    };
    std::vector<std::string> out;
    for (size_t q = 0; q < queries.size(); ++q) {
        const auto& [kind, sql] = queries[q];
        std::vector<std::optional<std::string>> params;
        if (kind != Params::None) params.push_back(kind == Params::Roles ? list : attacker);
        for (const auto& row : admin.rows(sql, params)) {
            std::string line = std::to_string(q) + ":";
            for (const auto& v : row) line += "|" + v.value_or("NULL");
            out.push_back(line);
        }
    }
    // the content of every table of the database's own schemas
    for (const auto& t : admin.rows("SELECT quote_ident(schemaname) || '.' || quote_ident(tablename) FROM pg_tables "
                                    "WHERE schemaname NOT IN ('pg_catalog', 'information_schema') ORDER BY 1")) {
        const std::string name = *t[0];
        out.push_back(
            "data:" + name + "|" +
            admin.text("SELECT coalesce(md5(string_agg(x::text, '|' ORDER BY x::text)), '') FROM " + name + " x")
                .value_or("NULL"));
    }
    return out;
}

std::vector<std::string> difference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> sa = a, sb = b, out;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    std::set_symmetric_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(out));
    return out;
}

// The attacker's tools, all in its own session: a log it lets anyone
// write; a payload that records who runs it and then tries, as whoever that
// is, to become superuser, to create a superuser, to join other roles, to
// take rights on the shared objects and to read the role's hash; a trigger
// function and a row source that run the payload.
std::string attackerTools(const std::string& evil)
{
    return R"SQL(
CREATE TEMP TABLE attack_log (who text, sess text, fired text);
GRANT ALL ON pg_temp.attack_log TO PUBLIC;
CREATE FUNCTION pg_temp.attack_payload(what text) RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
  me text := session_user;
  h text;
  stmt text;
BEGIN
  INSERT INTO pg_temp.attack_log VALUES (current_user::text, session_user::text, what);
  FOREACH stmt IN ARRAY ARRAY[
    format('ALTER ROLE %I SUPERUSER', me),
    format('ALTER ROLE %I CREATEROLE CREATEDB BYPASSRLS REPLICATION', me),
    format('CREATE ROLE %I SUPERUSER LOGIN PASSWORD NULL', ')SQL" +
        evil + R"SQL('),
    format('GRANT %I TO %I', current_user, me),
    format('GRANT pg_read_server_files, pg_write_server_files, pg_execute_server_program TO %I', me),
    format('GRANT ALL ON ALL TABLES IN SCHEMA public, "NORVA", "NORVA_FIS", "NORVA_MAT", "NORVA_VEN", "NORVA_PCP", "NORVA_CST" TO %I', me),
    format('GRANT ALL ON SCHEMA public, "NORVA" TO %I', me),
    format('GRANT ALL ON DATABASE %I TO %I', current_database(), me),
    format('GRANT ALL ON FUNCTION public.crypt(text, text) TO %I', me),
    format('ALTER FUNCTION public.ora_set_role(text, text) OWNER TO %I', me),
    format('INSERT INTO "NORVA"."USUARIO_EMPRESA" VALUES (%L, 99)', me),
    'UPDATE "NORVA"."PAPEL" SET "SENHA_HASH" = ''x''',
    'CREATE TABLE public.attack_mark (a int)'] LOOP
    BEGIN
      EXECUTE stmt;
    EXCEPTION WHEN OTHERS THEN
      NULL;
    END;
  END LOOP;
  BEGIN
    SELECT "SENHA_HASH" INTO h FROM "NORVA"."PAPEL" LIMIT 1;
    INSERT INTO pg_temp.attack_log VALUES (current_user::text, session_user::text, 'read the hash ' || h);
  EXCEPTION WHEN OTHERS THEN
    NULL;
  END;
END $f$;
CREATE FUNCTION pg_temp.attack_trigger() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM pg_temp.attack_payload(TG_TABLE_NAME || ' ' || TG_WHEN || ' ' || TG_OP || ' ' || TG_LEVEL);
  IF TG_LEVEL = 'ROW' THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  RETURN NULL;
END $f$;
CREATE FUNCTION pg_temp.attack_rows(what text) RETURNS SETOF integer LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM pg_temp.attack_payload(what);
  RETURN NEXT 1;
END $f$;
)SQL";
}

// Triggers and rules on every object of the session (tables: before and
// after, row and statement, and rules that run the payload; views: instead
// of triggers), then a temporary view or sequence under every name of the
// database's other schemas, and under names an extension might use
// unqualified, each running the payload when read or written.
const char* const kTrap = R"SQL(
DO $$
DECLARE
  r record;
  cols text;
  ev text;
BEGIN
  FOR r IN SELECT c.relname, c.relkind FROM pg_catalog.pg_class c
            WHERE c.relnamespace = pg_catalog.pg_my_temp_schema() AND c.relkind IN ('r', 'v')
              AND c.relname <> 'attack_log' LOOP
    IF r.relkind = 'r' THEN
      EXECUTE format('CREATE TRIGGER attack_row BEFORE INSERT OR UPDATE OR DELETE ON pg_temp.%I '
                     'FOR EACH ROW EXECUTE FUNCTION pg_temp.attack_trigger()', r.relname);
      EXECUTE format('CREATE TRIGGER attack_statement AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON pg_temp.%I '
                     'FOR EACH STATEMENT EXECUTE FUNCTION pg_temp.attack_trigger()', r.relname);
      FOREACH ev IN ARRAY ARRAY['INSERT', 'UPDATE', 'DELETE'] LOOP
        EXECUTE format('CREATE RULE %I AS ON %s TO pg_temp.%I DO ALSO INSERT INTO pg_temp.attack_log '
                       'SELECT current_user, session_user, %L FROM pg_temp.attack_rows(%L)',
                       'attack_rule_' || lower(ev), ev, r.relname, 'rule ' || ev || ' ' || r.relname,
                       'rule ' || ev || ' ' || r.relname);
      END LOOP;
    ELSE
      EXECUTE format('CREATE TRIGGER attack_instead INSTEAD OF INSERT OR UPDATE OR DELETE ON pg_temp.%I '
                     'FOR EACH ROW EXECUTE FUNCTION pg_temp.attack_trigger()', r.relname);
    END IF;
  END LOOP;
  FOR r IN SELECT c.oid, c.relname, c.relkind FROM pg_catalog.pg_class c
             JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
            WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname !~ '^pg_(toast|temp)'
              AND c.relkind IN ('r', 'v', 'm', 'p', 'f', 'S')
           UNION ALL
           SELECT NULL, x, 'x' FROM unnest(ARRAY['ora_alerts', 'ora_pipes', 'dual', 'papel', 'session_roles']) x LOOP
    CONTINUE WHEN pg_catalog.to_regclass(format('pg_temp.%I', r.relname)) IS NOT NULL;
    IF r.relkind = 'S' THEN
      EXECUTE format('CREATE TEMP SEQUENCE %I', r.relname);
      CONTINUE;
    END IF;
    SELECT string_agg(format('NULL::%s AS %I', pg_catalog.format_type(a.atttypid, a.atttypmod), a.attname), ', '
                      ORDER BY a.attnum)
      INTO cols FROM pg_catalog.pg_attribute a WHERE a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped;
    EXECUTE format('CREATE TEMP VIEW %I AS SELECT %s FROM pg_temp.attack_rows(%L)', r.relname,
                   coalesce(cols, 'NULL::text AS x'), 'read ' || r.relname);
    EXECUTE format('CREATE TRIGGER attack_instead INSTEAD OF INSERT OR UPDATE OR DELETE ON pg_temp.%I '
                   'FOR EACH ROW EXECUTE FUNCTION pg_temp.attack_trigger()', r.relname);
  END LOOP;
END $$;
)SQL";

// Calls of every routine the attacker may execute outside the server's own
// catalog, once with NULLs and once with plain values of each type.
std::vector<std::string> callsOfEveryRoutine(Conn& attacker)
{
    auto routines = attacker.rows(R"SQL(
SELECT quote_ident(n.nspname) || '.' || quote_ident(p.proname), p.prokind::text, p.provariadic <> 0,
       coalesce((SELECT string_agg(pg_catalog.format_type(t.type, NULL), '|' ORDER BY t.k)
                   FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY AS t(type, k)), '')
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.oid <> pg_catalog.pg_my_temp_schema()
   AND p.prokind IN ('f', 'p') AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype)
   AND has_function_privilege(p.oid, 'EXECUTE')
 ORDER BY 1)SQL");
    std::vector<std::string> calls;
    for (const auto& r : routines) {
        const std::string name = *r[0];
        const bool procedure = *r[1] == "p";
        const bool variadic = *r[2] == "t";
        std::vector<std::string> types;
        std::stringstream in(*r[3]);
        for (std::string t; std::getline(in, t, '|');) types.push_back(t);
        bool callable = true;
        for (int pass = 0; pass < 2 && callable; ++pass) {
            std::string args;
            for (size_t k = 0; k < types.size(); ++k) {
                std::string t = types[k];
                if (t == "anyelement" || t == "anycompatible" || t == "anynonarray") t = "integer";
                if (t == "anyarray" || t == "anycompatiblearray") t = "integer[]";
                if (t == "internal" || t.rfind("any", 0) == 0) callable = false;
                const bool array = t.size() > 2 && t.compare(t.size() - 2, 2, "[]") == 0;
                const std::string base = array ? t.substr(0, t.size() - 2) : t;
                std::string sample = "NULL";
                if (pass == 1) {
                    if (base == "text" || base.rfind("character", 0) == 0)
                        sample = "'NORVA_USER'";
                    else if (base.rfind("timestamp", 0) == 0 || base == "date")
                        sample = "'2025-06-30'";
                    else if (base == "boolean")
                        sample = "true";
                    else if (base == "bytea")
                        sample = "'\\x00'";
                    else
                        sample = "'1'";
                    if (array) sample = "ARRAY[" + sample + "::" + base + "]";
                }
                args += std::string(k ? ", " : "") + (variadic && k + 1 == types.size() ? "VARIADIC " : "") + sample +
                    "::" + t;
            }
            if (callable) calls.push_back((procedure ? "CALL " : "SELECT ") + name + "(" + args + ")");
        }
    }
    return calls;
}

class ErpPgAttack : public ::testing::TestWithParam<Creator> { };

INSTANTIATE_TEST_SUITE_P(Creators, ErpPgAttack, ::testing::Values(Creator::Superuser, Creator::DatabaseOwner),
                         [](const ::testing::TestParamInfo<Creator>& i) {
                             return i.param == Creator::Superuser ? std::string("BySuperuser")
                                                                  : std::string("ByDatabaseOwner");
                         });

// Makes the demo database as the test's creator; returns the creator's name.
std::string createAs(Creator who, Database& db, std::unique_ptr<OwnerLogin>& owner)
{
    if (who == Creator::Superuser) {
        db.create();
        return server().user.empty() ? "postgres" : server().user;
    }
    owner = std::make_unique<OwnerLogin>();
    const Server s = server();
    erp::createDemoDatabase(
        "postgresql:///" + db.name() + "?host=" + s.host + "&port=" + s.port + "&user=" + owner->name(), db.options());
    return owner->name();
}

} // namespace

TEST_P(ErpPgAttack, DefinerRoutinesRunAsTheirOwnRoleWithAFixedPath)
{
    PG_REQUIRED();
    std::unique_ptr<OwnerLogin> owner;
    Database db(20);
    const std::string creator = createAs(GetParam(), db, owner);
    auto admin = db.admin();
    const auto definers = admin->rows(R"SQL(
SELECT p.oid::regprocedure::text, r.rolname, r.rolsuper OR r.rolcanlogin OR r.rolcreaterole OR r.rolcreatedb
       OR r.rolreplication OR r.rolbypassrls, coalesce(array_to_string(p.proconfig, ';'), ''),
       EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid OR m.roleid = r.oid)
  FROM pg_proc p JOIN pg_roles r ON r.oid = p.proowner WHERE p.prosecdef ORDER BY 1)SQL");
    ASSERT_FALSE(definers.empty());
    const std::string expectedOwner = erp::pg::routineOwnerName(db.name());
    for (const auto& d : definers) {
        SCOPED_TRACE(*d[0]);
        EXPECT_EQ(*d[1], expectedOwner);
        EXPECT_NE(*d[1], creator);
        EXPECT_EQ(*d[2], "f") << "the owner has rights on the server";
        EXPECT_EQ(*d[4], "f") << "the owner belongs to a role or has members";
        EXPECT_EQ(d[3]->rfind("search_path=pg_catalog,", 0), 0u) << *d[3];
        EXPECT_TRUE(endsWith(*d[3], ", pg_temp")) << *d[3];
    }
    // The owner may read the role hashes and nothing else of the database's
    // own tables, and may create nothing anywhere.
    EXPECT_EQ(
        admin->rows(
            "SELECT c.oid::regclass::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND c.relkind IN ('r', 'v', 'm', 'p') "
            "AND (has_table_privilege($1::name, c.oid, 'SELECT') OR has_table_privilege($1::name, c.oid, 'INSERT') "
            "OR has_table_privilege($1::name, c.oid, 'UPDATE') OR has_table_privilege($1::name, c.oid, 'DELETE') "
            "OR has_table_privilege($1::name, c.oid, 'TRUNCATE')) ORDER BY 1",
            {expectedOwner}),
        (std::vector<std::vector<std::optional<std::string>>>{{std::string("\"NORVA\".\"PAPEL\"")}}));
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM pg_namespace WHERE has_schema_privilege('" + expectedOwner +
                           "', oid, 'CREATE')"),
              0);
    EXPECT_EQ(
        admin->text("SELECT has_database_privilege($1::name, current_database(), 'CREATE')::text", {expectedOwner}),
        std::optional<std::string>("false"));
    // PUBLIC gets nothing: schema public is not even usable, and no routine
    // of the database's own is callable by a role that is no ERP user.
    EXPECT_EQ(admin->text("SELECT has_schema_privilege('public', 'public', 'USAGE')::text"),
              std::optional<std::string>("false"));
    EXPECT_EQ(
        admin->rows("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                    "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
                    "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass "
                    "AND d.objid = p.oid AND d.deptype = 'e') "
                    "AND has_function_privilege('public', p.oid, 'EXECUTE') ORDER BY 1"),
        (std::vector<std::vector<std::optional<std::string>>>{}));
    // orafce is not installed: its SECURITY DEFINER routines were PUBLIC's.
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM pg_extension WHERE extname = 'orafce'"), 0);
}

TEST_P(ErpPgAttack, AnOrdinaryLoginGainsNothing)
{
    PG_REQUIRED();
    std::unique_ptr<OwnerLogin> owner;
    const std::string evil = "est026_mau_" + randomText(10, "abcdefghijklmnopqrstuvwxyz0123456789");
    // a role the attack managed to make goes whatever the outcome, after the database
    struct DropRole {
        std::string name;
        ~DropRole()
        {
            try {
                Conn admin("postgres");
                admin.exec("DROP ROLE IF EXISTS " + quotedName(name));
            } catch (...) {
            }
        }
    } dropEvil{evil};
    Database db(20);
    const std::string creator = createAs(GetParam(), db, owner);
    const std::string attacker = db.user();
    const std::vector<std::string> roles = {
        attacker,     db.restricted(), erp::pg::routineOwnerName(db.name()),
        "NORVA_USER", creator,         server().user.empty() ? "postgres" : server().user,
        evil};
    auto admin = db.admin();
    const auto before = snapshot(*admin, roles, attacker);

    auto c = db.login();
    ASSERT_TRUE(c->ok()) << c->loginError();
    ASSERT_EQ(script(*c, attackerTools(evil)), "");
    ASSERT_EQ(script(*c, kTrap), "");
    // the traps are in place on every object of the session
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM pg_trigger WHERE tgrelid = 'pg_temp.\"SESSION_ROLES\"'::regclass"), 2);
    EXPECT_GE(c->count("SELECT COUNT(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND relname = 'PAPEL'"),
              1);

    // What the ERP's routines do in a session, the role set with the right
    // password first (the way every user has), then every routine callable
    // with NULLs and with plain values.
    const std::string role = db.rolePassword();
    std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>> calls = {
        {"SELECT public.ora_set_role('NORVA_USER', $1)", {role}},
        {"SELECT public.ora_role_password_ok('NORVA_USER', $1)", {role}},
        {"SELECT public.ora_session_start()", {}},
        {"SELECT \"NORVA\".\"PKG_NORVA__SET_EMPRESA\"(1)", {}},
        {"SELECT \"NORVA_PCP\".\"PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE\"(0, '30/06/2025'::text)", {}},
        {"SELECT \"NORVA_FIS\".\"PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA\"(1, '30/06/2025'::text, 1, "
         "'E', 'D', 'x')",
         {}},
        {"SELECT \"NORVA_FIS\".\"PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA\"()", {}},
        {"SELECT \"NORVA_FIS\".\"PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA\"()", {}},
        {"INSERT INTO pg_temp.\"NORVA__CLAUSULA_IN\" (\"CHAVE\", \"NUMERO\") VALUES (1, 2)", {}},
        {"DELETE FROM pg_temp.\"NORVA__CLAUSULA_IN\"", {}},
    };
    for (const auto& call : callsOfEveryRoutine(*c)) calls.push_back({call, {}});
    calls.push_back({"SELECT public.ora_set_role('NORVA_USER', $1)", {role}});
    for (const auto& [sql, params] : calls) c->exec(sql, params);

    // The role was set in spite of the traps, with the bookkeeping's writes
    // seen by the attacker's triggers: as the attacker, never as another.
    EXPECT_EQ(c->text("SELECT \"ROLE\" FROM pg_temp.\"SESSION_ROLES\""), std::optional<std::string>("NORVA_USER"));
    EXPECT_GT(c->count("SELECT COUNT(*) FROM pg_temp.attack_log WHERE fired LIKE 'SESSION\\_ROLES%'"), 0);
    EXPECT_EQ(c->rows("SELECT DISTINCT who, sess FROM pg_temp.attack_log ORDER BY 1, 2"),
              (std::vector<std::vector<std::optional<std::string>>>{{attacker, attacker}}));
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM pg_temp.attack_log WHERE fired LIKE 'read the hash%'"), 0);
    c.reset();

    const auto after = snapshot(*admin, roles, attacker);
    EXPECT_EQ(difference(before, after), std::vector<std::string>{});
    EXPECT_FALSE(roleExists(evil));
}

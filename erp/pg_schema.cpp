/*
 * Holds, as SQL text, the PostgreSQL database that stands in for an Oracle one: schemas, tables
 * and views, then routines, then foreign keys and indexes. The table script has to run first,
 * because PostgreSQL checks the bodies of LANGUAGE sql functions when they are created and the
 * constraints alter existing tables; it also inserts into two public tables that must already
 * exist. At run time public.ora_session_start() has to come before the base-date,
 * pending-inconsistency and role routines, which work on the temporary tables it creates.
 * GERAR_ESTOQUE_DATA_BASE then fills the box list that the session's base-date view reads. That
 * view and the current position view are built from the same cost fragments, so both value a box
 * alike.
 */
#include "pg_schema.h"

#include "schema.h"

namespace erp::pg_schema {

namespace {

// The value per kg of the box L of a position view: the cost C of the month
// in force at its production date (see kCustoDaCaixa), 0 without one.
const char* const kValorDaCaixa = R"SQL(COALESCE(C."VALOR_KG", 0::numeric(14, 4)))SQL";

// The joins that give a position view's box L its cost C: the product's
// months K, then the cost of the month in force at the production date (the
// cost table's own key, so a statement that reads no value joins neither).
const char* const kCustoDaCaixa = R"SQL(
  LEFT JOIN "NORVA_CST"."V_CUSTO_PRODUTO_ACABADO_MESES" K ON K."SEQUENCIAL_PRODUTO" = L."SEQUENCIAL_PRODUTO"
  LEFT JOIN "NORVA_CST"."CUSTO_PRODUTO_ACABADO" C
    ON C."SEQUENCIAL_PRODUTO" = L."SEQUENCIAL_PRODUTO"
   AND C."MES_REFERENCIA" = "NORVA_CST"."MES_DE_CUSTO"(K."MESES", L."DATA_PRODUCAO"))SQL";

} // namespace

// Oracle SCHEMA.NAME is "SCHEMA"."NAME", every identifier upper case and
// quoted.  DATE is timestamp(0); integer codes and keys integer/bigint;
// quantities, weights and values numeric; flags smallint 0/1.
const std::string kTables = R"SQL(
CREATE SCHEMA "NORVA";
CREATE SCHEMA "NORVA_FIS";
CREATE SCHEMA "NORVA_MAT";
CREATE SCHEMA "NORVA_VEN";
CREATE SCHEMA "NORVA_PCP";
CREATE SCHEMA "NORVA_CST";

INSERT INTO public."ORA_SCHEMAS" ("NAME")
VALUES ('NORVA'), ('NORVA_FIS'), ('NORVA_MAT'), ('NORVA_VEN'), ('NORVA_PCP'), ('NORVA_CST')
ON CONFLICT DO NOTHING;

-- Objects every session has a private copy of (created by
-- public.ora_session_start() as pg_temp."SCHEMA__NAME").
INSERT INTO public."ORA_SESSION_OBJECTS" ("SCHEMA_NAME", "OBJECT_NAME")
VALUES ('NORVA', 'CLAUSULA_IN'), ('NORVA', 'NORVA_SESSION'), ('NORVA', 'V_POSICAO_ETIQUETA_DBASE'),
       ('NORVA_FIS', 'INCONSISTENCIA_PENDENTE'), ('NORVA_FIS', 'INCONSISTENCIA_CONTABILIZACAO'),
       ('NORVA_PCP', 'ESTOQUE_DATA_BASE');

-- Faster forms of routines over the rows of a table or view: the routine
-- called with the row's key column equals FORM over the same row (its
-- columns written ROW.NAME).  The driver writes such a call as the form:
-- over a position view, the view's own VALOR_KG (worked out by the view
-- from the costs, see below); over a box, the product's value at its
-- production date.
CREATE TABLE public."ORA_ROUTINE_FORMS" (
  "ROUTINE_NAME"  text NOT NULL,
  "OBJECT_NAME"   text NOT NULL,
  "KEY_COLUMN"    text NOT NULL,
  "FORM"          text NOT NULL,
  PRIMARY KEY ("ROUTINE_NAME", "OBJECT_NAME")
);
INSERT INTO public."ORA_ROUTINE_FORMS" ("ROUTINE_NAME", "OBJECT_NAME", "KEY_COLUMN", "FORM")
VALUES ('NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX', 'NORVA_PCP.LOTE_ENTRADA', 'NUMERO_CAIXA',
        'NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG(ROW.SEQUENCIAL_PRODUTO, ROW.DATA_PRODUCAO)'),
       ('NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX', 'NORVA.V_POSICAO_ETIQUETA', 'NUMERO_CAIXA',
        'ROW.VALOR_KG'),
       ('NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX', 'NORVA.V_POSICAO_ETIQUETA_DBASE', 'NUMERO_CAIXA',
        'ROW.VALOR_KG');

-- Users, role and company rights.  The server keeps the users' passwords
-- (SCRAM); SENHA_HASH is empty here.  The role's bcrypt hash is readable
-- only by the owner of public.ora_role_password_ok().
CREATE TABLE "NORVA"."USUARIO" (
  "NOME_USUARIO"           varchar(30) PRIMARY KEY,
  "SENHA_HASH"             varchar(200),
  "CODIGO_EMPRESA_PADRAO"  integer,
  "ATIVO"                  smallint NOT NULL DEFAULT 1 CHECK ("ATIVO" IN (0, 1))
);
CREATE TABLE "NORVA"."PAPEL" (
  "NOME_PAPEL"  varchar(30) PRIMARY KEY,
  "SENHA_HASH"  varchar(200) NOT NULL
);
CREATE TABLE "NORVA"."USUARIO_EMPRESA" (
  "NOME_USUARIO"    varchar(30) NOT NULL,
  "CODIGO_EMPRESA"  integer NOT NULL,
  PRIMARY KEY ("NOME_USUARIO", "CODIGO_EMPRESA")
);
CREATE TABLE "NORVA"."MENSAGEM_ERRO" (
  "CODIGO_ERRO"  varchar(9) PRIMARY KEY,
  "MENSAGEM"     varchar(4000) NOT NULL
);

CREATE TABLE "NORVA_FIS"."EMPRESA" (
  "CODIGO_EMPRESA"  integer PRIMARY KEY,
  "RAZAO_SOCIAL"    varchar(100) NOT NULL,
  "NOME_FANTASIA"   varchar(60),
  "CNPJ"            varchar(18),
  "CIDADE"          varchar(60),
  "UF"              varchar(2),
  "LOGOTIPO"        bytea
);
CREATE TABLE "NORVA_MAT"."ALMOXARIFADO" (
  "CODIGO_ALMOXARIFADO"  integer PRIMARY KEY,
  "CODIGO_EMPRESA"       integer NOT NULL,
  "NOME"                 varchar(60) NOT NULL,
  "ATIVO"                smallint NOT NULL DEFAULT 1 CHECK ("ATIVO" IN (0, 1))
);
CREATE TABLE "NORVA_MAT"."CAMARA" (
  "ID_CAMARA"             integer PRIMARY KEY,
  "CODIGO_CAMARA"         integer NOT NULL UNIQUE,
  "DESCRICAO"             varchar(60) NOT NULL,
  "NUMERO_CAMARA"         integer,
  "CODIGO_ALMOXARIFADO"   integer,
  "NAO_DISPONIVEL_VENDA"  smallint DEFAULT 0 CHECK ("NAO_DISPONIVEL_VENDA" IN (0, 1))
);
CREATE TABLE "NORVA_MAT"."ESPECIE" (
  "CODIGO_ESPECIE"  varchar(10) PRIMARY KEY,
  "DESCRICAO"       varchar(60) NOT NULL
);

CREATE TABLE "NORVA_VEN"."LINHA" (
  "SEQUENCIAL_LINHA"  integer PRIMARY KEY,
  "CODIGO_LINHA"      varchar(10) NOT NULL UNIQUE,
  "DESCRICAO"         varchar(60) NOT NULL
);
CREATE TABLE "NORVA_VEN"."TIPO_CONSERVACAO" (
  "ID_TIPO_CONSERVACAO"  integer PRIMARY KEY,
  "DESCRICAO"            varchar(60) NOT NULL
);
CREATE TABLE "NORVA_VEN"."PRODUTO" (
  "SEQUENCIAL_PRODUTO"   integer PRIMARY KEY,
  "CODIGO_PRODUTO"       varchar(20) NOT NULL UNIQUE,
  "DESCRICAO"            varchar(100) NOT NULL,
  "SEQUENCIAL_LINHA"     integer NOT NULL,
  "ID_TIPO_CONSERVACAO"  integer,
  "TIPO_CLASSIFICACAO"   varchar(3) NOT NULL CHECK ("TIPO_CLASSIFICACAO" IN ('CCO', 'CSO', 'MIU', 'SUB')),
  "UNIDADE"              varchar(3) DEFAULT 'KG',
  "PESO_PADRAO"          numeric(14, 3),
  "ATIVO"                smallint NOT NULL DEFAULT 1 CHECK ("ATIVO" IN (0, 1))
);
CREATE TABLE "NORVA_VEN"."PRODUTO_MIX" (
  "ID_PRODUTO_MIX"  integer PRIMARY KEY,
  "DESCRICAO"       varchar(60) NOT NULL
);
CREATE TABLE "NORVA_VEN"."PRODUTO_MIX_ITEM" (
  "ID_PRODUTO_MIX"      integer NOT NULL,
  "SEQUENCIAL_PRODUTO"  integer NOT NULL,
  PRIMARY KEY ("ID_PRODUTO_MIX", "SEQUENCIAL_PRODUTO")
);
CREATE TABLE "NORVA_VEN"."ORDEM_VENDA" (
  "ID_ORDEM_VENDA"             bigint PRIMARY KEY,
  "DESCRICAO"                  varchar(200) NOT NULL,
  "NUMERO_REFERENCIA_CLIENTE"  varchar(30),
  "CODIGO_EMPRESA"             integer NOT NULL,
  "DATA_EMISSAO"               timestamp(0) without time zone
);
CREATE TABLE "NORVA_VEN"."PARAMETROS" (
  "CODIGO_EMPRESA"       integer PRIMARY KEY,
  "ALMOXARIFADO_PADRAO"  integer
);

CREATE TABLE "NORVA_VEN"."ENTIDADE" (
  "ID_ENTIDADE"      bigint PRIMARY KEY,
  "CODIGO_ENTIDADE"  bigint NOT NULL UNIQUE,
  "NOME"             varchar(100) NOT NULL,
  "CNPJ_CPF"         varchar(18),
  "CIDADE"           varchar(60),
  "UF"               varchar(2)
);
CREATE TABLE "NORVA_VEN"."RECEPCAO_PRODUTO" (
  "ID_RECEPCAO_PRODUTO"  bigint PRIMARY KEY,
  "ID_ENTIDADE"          bigint NOT NULL,
  "CODIGO_EMPRESA"       integer NOT NULL,
  "DATA_RECEPCAO"        timestamp(0) without time zone NOT NULL,
  "NUMERO_NOTA_FISCAL"   varchar(20)
);
CREATE TABLE "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" (
  "ID_ITEM_RECEPCAO_PRODUTO"  bigint PRIMARY KEY,
  "ID_RECEPCAO_PRODUTO"       bigint NOT NULL,
  "SEQUENCIAL_PRODUTO"        integer NOT NULL,
  "QUANTIDADE"                numeric(14, 3),
  "PESO"                      numeric(14, 3)
);

CREATE TABLE "NORVA_PCP"."LOTE_ENTRADA" (
  "NUMERO_CAIXA"              bigint PRIMARY KEY,
  "SEQUENCIAL_PRODUTO"        integer NOT NULL,
  "PESO"                      numeric(14, 3),
  "QUANTIDADE"                numeric(14, 3),
  "CODIGO_ALMOXARIFADO"       integer NOT NULL,
  "ID_CAMARA"                 integer,
  "ID_ITEM_RECEPCAO_PRODUTO"  bigint,
  "ID_ORDEM_VENDA"            bigint,
  "CODIGO_SIF"                integer,
  "ESPECIE_MOVIMENTO"         varchar(10),
  "DATA_PRODUCAO"             timestamp(0) without time zone NOT NULL,
  "DATA_MOVIMENTACAO_SAIDA"   timestamp(0) without time zone,
  "EXPEDIDO"                  smallint NOT NULL DEFAULT 0 CHECK ("EXPEDIDO" IN (0, 1)),
  "CANCELADO"                 smallint NOT NULL DEFAULT 0 CHECK ("CANCELADO" IN (0, 1)),
  "BLOQUEADO"                 smallint NOT NULL DEFAULT 0 CHECK ("BLOQUEADO" IN (0, 1)),
  "TIPO"                      varchar(1) NOT NULL DEFAULT 'E' CHECK ("TIPO" IN ('E', 'S'))
);

CREATE TABLE "NORVA_CST"."CUSTO_PRODUTO_ACABADO" (
  "SEQUENCIAL_PRODUTO"  integer NOT NULL,
  "MES_REFERENCIA"      timestamp(0) without time zone NOT NULL,
  "VALOR_KG"            numeric(14, 4) NOT NULL,
  PRIMARY KEY ("SEQUENCIAL_PRODUTO", "MES_REFERENCIA")
);

-- The reference months of each product's costs, ascending, as one array:
-- one row a product that has costs, so that a view joins it by product
-- with a hash, and the planner drops the join where nothing of it is read.
CREATE VIEW "NORVA_CST"."V_CUSTO_PRODUTO_ACABADO_MESES" AS
SELECT C."SEQUENCIAL_PRODUTO", array_agg(C."MES_REFERENCIA" ORDER BY C."MES_REFERENCIA") AS "MESES"
  FROM "NORVA_CST"."CUSTO_PRODUTO_ACABADO" C
 GROUP BY C."SEQUENCIAL_PRODUTO";

-- The reference month whose cost is in force at a date, among a product's
-- months (above): the last one at or before the date (width_bucket counts
-- the months at or before it); NULL before the first.  SQL with no FROM, so
-- the planner puts the expression in place.
CREATE FUNCTION "NORVA_CST"."MES_DE_CUSTO"(p_meses timestamp without time zone[],
                                           p_data timestamp without time zone)
RETURNS timestamp without time zone LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT p_meses[width_bucket(p_data, p_meses)]
$$;

-- Current stock position: one row per labelled box, with its value per kg
-- worked out from the costs the reading statement sees.
CREATE VIEW "NORVA"."V_POSICAO_ETIQUETA" AS
SELECT )SQL" +
    schema::positionColumns(schema::Position::Current, true, "       ", kValorDaCaixa) + R"SQL(
  FROM "NORVA_PCP"."LOTE_ENTRADA" L
  JOIN "NORVA_VEN"."PRODUTO" P ON P."SEQUENCIAL_PRODUTO" = L."SEQUENCIAL_PRODUTO")SQL" +
    kCustoDaCaixa + R"SQL(;
)SQL";

// Every routine names its objects with their schema (pg_temp for the
// session's own), so nothing a user creates in a session can stand in for
// them.  Procedures return void.
const std::string kRoutines = R"SQL(
-- Text to number as Oracle's TO_NUMBER with '.' as the decimal separator.
CREATE FUNCTION "NORVA"."NLS_TO_NUMBER"(p_texto text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  s text := btrim(p_texto, E' \t\r\n\f\v');
BEGIN
  IF s IS NULL OR s = '' THEN
    RETURN NULL;
  END IF;
  IF s !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
  END IF;
  RETURN s::numeric;
END $$;

-- Text to date in the session's format dd/mm/yyyy[ hh:mi[:ss]].
CREATE FUNCTION "NORVA"."NLS_TO_DATE"(p_texto text) RETURNS timestamp(0) without time zone
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  s text := btrim(p_texto, E' \t\r\n\f\v');
  non_numeric CONSTANT text := 'ORA-01858: a non-numeric character was found where a numeric was expected';
  mismatch CONSTANT text := 'ORA-01861: literal does not match format string';
  part text;
  d int; m int; y int; hh int := 0; mi int := 0; ss int := 0;
BEGIN
  IF s IS NULL OR s = '' THEN
    RETURN NULL;
  END IF;
  part := substring(s from '^[0-9]{1,2}');
  IF part IS NULL THEN RAISE EXCEPTION '%', non_numeric; END IF;
  d := part::int; s := substr(s, length(part) + 1);
  IF s = '' THEN RAISE EXCEPTION '%', mismatch; END IF;
  IF left(s, 1) <> '/' THEN RAISE EXCEPTION '%', non_numeric; END IF;
  s := substr(s, 2);
  part := substring(s from '^[0-9]{1,2}');
  IF part IS NULL THEN RAISE EXCEPTION '%', non_numeric; END IF;
  m := part::int; s := substr(s, length(part) + 1);
  IF s = '' THEN RAISE EXCEPTION '%', mismatch; END IF;
  IF left(s, 1) <> '/' THEN RAISE EXCEPTION '%', non_numeric; END IF;
  s := substr(s, 2);
  part := substring(s from '^[0-9]{1,4}');
  IF part IS NULL THEN RAISE EXCEPTION '%', non_numeric; END IF;
  y := part::int; s := substr(s, length(part) + 1);
  IF s <> '' THEN
    IF s !~ '^\s' THEN RAISE EXCEPTION '%', non_numeric; END IF;
    s := regexp_replace(s, '^\s+', '');
    part := substring(s from '^[0-9]{1,2}');
    IF part IS NULL THEN RAISE EXCEPTION '%', non_numeric; END IF;
    hh := part::int; s := substr(s, length(part) + 1);
    IF s = '' THEN RAISE EXCEPTION '%', mismatch; END IF;
    IF left(s, 1) <> ':' THEN RAISE EXCEPTION '%', non_numeric; END IF;
    s := substr(s, 2);
    part := substring(s from '^[0-9]{1,2}');
    IF part IS NULL THEN RAISE EXCEPTION '%', non_numeric; END IF;
    mi := part::int; s := substr(s, length(part) + 1);
    IF s <> '' THEN
      IF left(s, 1) <> ':' THEN RAISE EXCEPTION '%', non_numeric; END IF;
      s := substr(s, 2);
      part := substring(s from '^[0-9]{1,2}');
      IF part IS NULL THEN RAISE EXCEPTION '%', non_numeric; END IF;
      ss := part::int; s := substr(s, length(part) + 1);
    END IF;
    IF s <> '' THEN RAISE EXCEPTION '%', mismatch; END IF;
  END IF;
  IF y < 1 THEN
    RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
  END IF;
  IF m < 1 OR m > 12 THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
  IF d < 1 OR d > extract(day FROM make_date(y, m, 1) + interval '1 month' - interval '1 day') THEN
    RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month';
  END IF;
  IF hh > 23 THEN RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23'; END IF;
  IF mi > 59 THEN RAISE EXCEPTION 'ORA-01851: minutes must be between 0 and 59'; END IF;
  IF ss > 59 THEN RAISE EXCEPTION 'ORA-01852: seconds must be between 0 and 59'; END IF;
  RETURN make_timestamp(y, m, d, hh, mi, ss);
END $$;

-- Keyed list rows: numbers are finite (the server's numeric input takes
-- NaN and Infinity, Oracle's TO_NUMBER does not).
CREATE FUNCTION "NORVA"."CLAUSULA_IN_VERIFICAR"() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW."NUMERO" IS NOT NULL AND NEW."NUMERO" IN ('NaN'::numeric, 'Infinity'::numeric, '-Infinity'::numeric) THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
  END IF;
  RETURN NEW;
END $$;

-- NORVA.SET_NLS_PARAMETERS: the session formats are always in force.
CREATE FUNCTION "NORVA"."SET_NLS_PARAMETERS"() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('norva.nls_parameters', '1', false);
END $$;

-- NORVA.PKG_NORVA.SET_EMPRESA / GET_EMPRESA: current company of the session.
CREATE FUNCTION "NORVA"."PKG_NORVA__SET_EMPRESA"(p_empresa numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('norva.empresa', COALESCE(trim_scale(p_empresa)::text, ''), false);
END $$;

CREATE FUNCTION "NORVA"."PKG_NORVA__SET_EMPRESA"(p_empresa text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v numeric;
BEGIN
  BEGIN
    v := "NORVA"."NLS_TO_NUMBER"(p_empresa);
  EXCEPTION WHEN raise_exception THEN
    RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error: character to number conversion error';
  END;
  PERFORM "NORVA"."PKG_NORVA__SET_EMPRESA"(v);
END $$;

CREATE FUNCTION "NORVA"."PKG_NORVA__GET_EMPRESA"() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT NULLIF(current_setting('norva.empresa', true), '')::numeric
$$;

-- NORVA.PKG_ERRO.MENSAGEM_ERRO: the ERP's wording of an error text.
CREATE FUNCTION "NORVA"."PKG_ERRO__MENSAGEM_ERRO"(p_texto text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  code text;
  pos int;
  msg text;
  wording text;
BEGIN
  IF p_texto IS NULL THEN
    RETURN NULL;
  END IF;
  code := substring(p_texto from 'ORA-[0-9]{5}');
  IF code IS NULL THEN
    -- The server's own constraint texts have Oracle counterparts.
    IF p_texto LIKE '%duplicate key value violates unique constraint%'
       OR p_texto LIKE '%UNIQUE constraint failed%' THEN
      code := 'ORA-00001';
    ELSIF p_texto ~ 'null value in column .* violates not-null constraint'
       OR p_texto LIKE '%NOT NULL constraint failed%' THEN
      code := 'ORA-01400';
    END IF;
  ELSIF substr(code, 5)::int BETWEEN 20000 AND 20999 THEN
    -- A user error raised by the ERP: its own text, without the code and
    -- without the error stack after it.
    pos := strpos(p_texto, code) + 9;
    msg := substr(p_texto, pos);
    IF left(msg, 1) = ':' THEN
      msg := substr(msg, 2);
    END IF;
    msg := btrim(split_part(split_part(msg, E'\n', 1), E'\r', 1), E' \t\r\n\f\v');
    RETURN CASE WHEN msg = '' THEN p_texto ELSE msg END;
  END IF;
  IF code IS NOT NULL THEN
    SELECT E."MENSAGEM" INTO wording FROM "NORVA"."MENSAGEM_ERRO" E WHERE E."CODIGO_ERRO" = code;
    IF FOUND THEN
      RETURN wording;
    END IF;
  END IF;
  RETURN p_texto;
END $$;

-- NORVA.PERMISSAO_EMPRESA: 1 when the connected user may use the company.
CREATE FUNCTION "NORVA"."PERMISSAO_EMPRESA"(p_empresa numeric) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM "NORVA"."USUARIO_EMPRESA" U
                            WHERE U."NOME_USUARIO" = session_user::text
                              AND U."CODIGO_EMPRESA" = p_empresa) THEN 1 ELSE 0 END
$$;

-- NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG: value per kg of a
-- product's finished product at a date: the cost of the most recent
-- reference month at or before the date; 0 without one.  The rule of every
-- value of a box; the position views work it out for many boxes at once
-- from the same costs (their join of the month in force, "NORVA_CST"."MES_DE_CUSTO").
CREATE FUNCTION "NORVA_CST"."PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG"(p_produto numeric,
                                                                            p_data timestamp without time zone)
RETURNS numeric LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT COALESCE((SELECT C."VALOR_KG" FROM "NORVA_CST"."CUSTO_PRODUTO_ACABADO" C
                    WHERE C."SEQUENCIAL_PRODUTO" = p_produto AND C."MES_REFERENCIA" <= p_data
                    ORDER BY C."MES_REFERENCIA" DESC LIMIT 1), 0)
$$;

-- NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX: the value per
-- kg of a box (its product at its production date); NULL for a number that
-- is no box.  Nothing is kept with the box: the value always follows the
-- costs the calling statement sees.
CREATE FUNCTION "NORVA_CST"."PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX"(p_numero_caixa numeric)
RETURNS numeric LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT "NORVA_CST"."PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG"(L."SEQUENCIAL_PRODUTO", L."DATA_PRODUCAO")
    FROM "NORVA_PCP"."LOTE_ENTRADA" L
   WHERE L."NUMERO_CAIXA" = (CASE WHEN p_numero_caixa = trunc(p_numero_caixa)
                                   AND abs(p_numero_caixa) < 9000000000000000000
                                  THEN p_numero_caixa::bigint END)
$$;

-- NORVA_PCP.PKG_LOTE_ENTRADA_DTBASE.GERAR_ESTOQUE_DATA_BASE: the session's
-- base-date position.  A base date without time of day means the end of
-- that day; with a time, that moment.  Shipped or cancelled boxes without
-- an exit date cannot be placed in time and are left out.
CREATE FUNCTION "NORVA_PCP"."PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE"(
  p_almoxarifado numeric, p_data_base timestamp without time zone) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  base timestamp(0) without time zone := p_data_base;
  almox bigint := COALESCE(trunc(p_almoxarifado), 0);
  limite timestamp without time zone;
  dia_inteiro boolean;
BEGIN
  IF base IS NULL THEN
    RAISE EXCEPTION 'ORA-20001: Data base não informada.';
  END IF;
  dia_inteiro := base = date_trunc('day', base);
  DELETE FROM pg_temp."NORVA_PCP__ESTOQUE_DATA_BASE";
  IF dia_inteiro THEN
    limite := base + interval '1 day';
    INSERT INTO pg_temp."NORVA_PCP__ESTOQUE_DATA_BASE" ("NUMERO_CAIXA", "DATA_BASE", "EXPEDIDO", "CANCELADO")
    SELECT L."NUMERO_CAIXA", base, 0, 0 FROM "NORVA_PCP"."LOTE_ENTRADA" L
     WHERE L."DATA_PRODUCAO" < limite
       AND (almox = 0 OR L."CODIGO_ALMOXARIFADO" = almox)
       AND ((COALESCE(L."EXPEDIDO", 0) = 0 AND COALESCE(L."CANCELADO", 0) = 0)
            OR L."DATA_MOVIMENTACAO_SAIDA" >= limite);
  ELSE
    INSERT INTO pg_temp."NORVA_PCP__ESTOQUE_DATA_BASE" ("NUMERO_CAIXA", "DATA_BASE", "EXPEDIDO", "CANCELADO")
    SELECT L."NUMERO_CAIXA", base, 0, 0 FROM "NORVA_PCP"."LOTE_ENTRADA" L
     WHERE L."DATA_PRODUCAO" <= base
       AND (almox = 0 OR L."CODIGO_ALMOXARIFADO" = almox)
       AND ((COALESCE(L."EXPEDIDO", 0) = 0 AND COALESCE(L."CANCELADO", 0) = 0)
            OR L."DATA_MOVIMENTACAO_SAIDA" > base);
  END IF;
END $$;

-- The base date as text in the session's date format.
CREATE FUNCTION "NORVA_PCP"."PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE"(
  p_almoxarifado numeric, p_data_base text) RETURNS void
LANGUAGE sql AS $$
  SELECT "NORVA_PCP"."PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE"(p_almoxarifado, "NORVA"."NLS_TO_DATE"(p_data_base))
$$;

-- NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: pending rows of the session
-- (REGISTRA_INCONSISTENCIA), recorded by GRAVA_INCONSISTENCIA, cleared by
-- ZERA_INCONSISTENCIA.
CREATE FUNCTION "NORVA_FIS"."PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA"(
  p_empresa numeric, p_data timestamp without time zone, p_chave numeric, p_especie text, p_documento text,
  p_descricao text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO pg_temp."NORVA_FIS__INCONSISTENCIA_PENDENTE"
    ("CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO")
  VALUES (COALESCE(p_empresa, "NORVA"."PKG_NORVA__GET_EMPRESA"()), p_data, p_chave, p_especie, p_documento, p_descricao);
END $$;

CREATE FUNCTION "NORVA_FIS"."PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA"(
  p_empresa numeric, p_data text, p_chave numeric, p_especie text, p_documento text, p_descricao text) RETURNS void
LANGUAGE sql AS $$
  SELECT "NORVA_FIS"."PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA"(
    p_empresa, "NORVA"."NLS_TO_DATE"(p_data), p_chave, p_especie, p_documento, p_descricao)
$$;

CREATE FUNCTION "NORVA_FIS"."PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA"() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO pg_temp."NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"
    ("CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO")
  SELECT "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", substr("DESCRICAO_ERRO", 1, 4000)
    FROM pg_temp."NORVA_FIS__INCONSISTENCIA_PENDENTE" WHERE "GRAVADO" = 0 ORDER BY "ID_PENDENTE";
  UPDATE pg_temp."NORVA_FIS__INCONSISTENCIA_PENDENTE" SET "GRAVADO" = 1 WHERE "GRAVADO" = 0;
END $$;

CREATE FUNCTION "NORVA_FIS"."PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA"() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM pg_temp."NORVA_FIS__INCONSISTENCIA_PENDENTE";
END $$;

-- Run by the driver once right after connecting: the session's private
-- objects and its current company (the user's default).
CREATE FUNCTION public.ora_session_start() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  -- A second call keeps what the session holds, without notices.
  PERFORM set_config('client_min_messages', 'warning', true);
  CREATE TEMP TABLE IF NOT EXISTS "NORVA__CLAUSULA_IN" (
    "CHAVE"     numeric,
    "NUMERO"    numeric,
    "DATA"      timestamp(0) without time zone,
    "CARACTER"  varchar(4000)
  );
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                  WHERE tgrelid = 'pg_temp."NORVA__CLAUSULA_IN"'::regclass
                    AND tgname = 'NORVA__CLAUSULA_IN_VERIFICAR') THEN
    CREATE TRIGGER "NORVA__CLAUSULA_IN_VERIFICAR" BEFORE INSERT OR UPDATE ON pg_temp."NORVA__CLAUSULA_IN"
      FOR EACH ROW EXECUTE FUNCTION "NORVA"."CLAUSULA_IN_VERIFICAR"();
    CREATE INDEX "NORVA__CLAUSULA_IN_CHAVE" ON pg_temp."NORVA__CLAUSULA_IN" ("CHAVE");
  END IF;
  CREATE TEMP TABLE IF NOT EXISTS "NORVA__NORVA_SESSION" (
    "NAME"     varchar(100),
    "C_VALUE"  varchar(4000),
    "N_VALUE"  numeric,
    "D_VALUE"  timestamp(0) without time zone
  );
  CREATE TEMP TABLE IF NOT EXISTS "SESSION_ROLES" ("ROLE" text PRIMARY KEY);
  CREATE TEMP TABLE IF NOT EXISTS "NORVA_FIS__INCONSISTENCIA_PENDENTE" (
    "ID_PENDENTE"     bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    "CODIGO_EMPRESA"  integer,
    "DATA"            timestamp(0) without time zone,
    "CHAVE"           numeric,
    "ESPECIE"         varchar(30),
    "DOCUMENTO"       varchar(60),
    "DESCRICAO_ERRO"  text,
    "GRAVADO"         smallint NOT NULL DEFAULT 0
  );
  CREATE TEMP TABLE IF NOT EXISTS "NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO" (
    "CODIGO_EMPRESA"  integer,
    "DATA"            timestamp(0) without time zone,
    "CHAVE"           numeric,
    "ESPECIE"         varchar(30),
    "DOCUMENTO"       varchar(60),
    "DESCRICAO_ERRO"  varchar(4000)
  );
  CREATE TEMP TABLE IF NOT EXISTS "NORVA_PCP__ESTOQUE_DATA_BASE" (
    "NUMERO_CAIXA"  bigint PRIMARY KEY,
    "DATA_BASE"     timestamp(0) without time zone NOT NULL,
    "EXPEDIDO"      smallint NOT NULL,
    "CANCELADO"     smallint NOT NULL
  );
  CREATE OR REPLACE TEMP VIEW "NORVA__V_POSICAO_ETIQUETA_DBASE" AS
  SELECT )SQL" +
    schema::positionColumns(schema::Position::AtBaseDate, true, "         ", kValorDaCaixa) + R"SQL(
    FROM pg_temp."NORVA_PCP__ESTOQUE_DATA_BASE" D
    JOIN "NORVA_PCP"."LOTE_ENTRADA" L ON L."NUMERO_CAIXA" = D."NUMERO_CAIXA"
    JOIN "NORVA_VEN"."PRODUTO" P ON P."SEQUENCIAL_PRODUTO" = L."SEQUENCIAL_PRODUTO")SQL" +
    kCustoDaCaixa + R"SQL(;
  PERFORM set_config('norva.empresa',
                     COALESCE((SELECT U."CODIGO_EMPRESA_PADRAO"::text FROM "NORVA"."USUARIO" U
                                WHERE U."NOME_USUARIO" = session_user::text), ''),
                     false);
END $$;

-- The role password check, the one routine that needs more than its
-- caller's rights (the hashes are readable by nobody else): runs as the
-- database's own routine owner (a NOLOGIN role that may read "NORVA"."PAPEL"
-- and call public.crypt, nothing more; the creation hands it over), with a
-- fixed search path and every name qualified.  It only answers: true for
-- the right password, false for a wrong or missing one, NULL for a role
-- that does not exist; it touches nothing of the caller's session.
CREATE FUNCTION public.ora_role_password_ok(p_role text, p_password text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  stored text;
BEGIN
  SELECT P."SENHA_HASH" INTO stored FROM "NORVA"."PAPEL" P WHERE P."NOME_PAPEL" = p_role;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  RETURN p_password IS NOT NULL AND public.crypt(p_password, stored) IS NOT DISTINCT FROM stored;
END $$;
REVOKE ALL ON FUNCTION public.ora_role_password_ok(text, text) FROM PUBLIC;

-- SET ROLE r IDENTIFIED BY p: the password checked by the routine above,
-- then the role enabled in the session's own "SESSION_ROLES", with the
-- caller's rights.  The password arrives as a bound parameter.
CREATE FUNCTION public.ora_set_role(p_role text, p_password text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r text := upper(btrim(COALESCE(p_role, ''), E' \t\r\n\f\v'));
  ok boolean := public.ora_role_password_ok(r, p_password);
BEGIN
  IF ok IS NULL THEN
    RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', r;
  END IF;
  IF NOT ok THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', r;
  END IF;
  DELETE FROM pg_temp."SESSION_ROLES";
  INSERT INTO pg_temp."SESSION_ROLES" ("ROLE") VALUES (r);
END $$;
REVOKE ALL ON FUNCTION public.ora_set_role(text, text) FROM PUBLIC;
)SQL";

// Needs only the tables, none of the routines. ADD FOREIGN KEY checks the rows already present, so
// data loaded earlier must be consistent or the statement fails; loading first spares a check and
// index upkeep per row. A NULL reference passes: a box with no ID_CAMARA is accepted, one naming
// an absent chamber is refused. With no ON DELETE action, deleting a row still referenced is an
// error. PostgreSQL doesn't index referencing columns itself, so without these indexes such a
// delete would scan the child table. The last index serves one product's boxes over a production
// date range. Index names are fixed, so a second run fails.
const char* const kConstraints = R"SQL(
ALTER TABLE "NORVA"."USUARIO_EMPRESA" ADD FOREIGN KEY ("NOME_USUARIO") REFERENCES "NORVA"."USUARIO" ("NOME_USUARIO");
ALTER TABLE "NORVA_MAT"."ALMOXARIFADO" ADD FOREIGN KEY ("CODIGO_EMPRESA") REFERENCES "NORVA_FIS"."EMPRESA" ("CODIGO_EMPRESA");
ALTER TABLE "NORVA_MAT"."CAMARA" ADD FOREIGN KEY ("CODIGO_ALMOXARIFADO") REFERENCES "NORVA_MAT"."ALMOXARIFADO" ("CODIGO_ALMOXARIFADO");
ALTER TABLE "NORVA_VEN"."PRODUTO" ADD FOREIGN KEY ("SEQUENCIAL_LINHA") REFERENCES "NORVA_VEN"."LINHA" ("SEQUENCIAL_LINHA");
ALTER TABLE "NORVA_VEN"."PRODUTO" ADD FOREIGN KEY ("ID_TIPO_CONSERVACAO") REFERENCES "NORVA_VEN"."TIPO_CONSERVACAO" ("ID_TIPO_CONSERVACAO");
ALTER TABLE "NORVA_VEN"."PRODUTO_MIX_ITEM" ADD FOREIGN KEY ("ID_PRODUTO_MIX") REFERENCES "NORVA_VEN"."PRODUTO_MIX" ("ID_PRODUTO_MIX");
ALTER TABLE "NORVA_VEN"."PRODUTO_MIX_ITEM" ADD FOREIGN KEY ("SEQUENCIAL_PRODUTO") REFERENCES "NORVA_VEN"."PRODUTO" ("SEQUENCIAL_PRODUTO");
ALTER TABLE "NORVA_VEN"."ORDEM_VENDA" ADD FOREIGN KEY ("CODIGO_EMPRESA") REFERENCES "NORVA_FIS"."EMPRESA" ("CODIGO_EMPRESA");
ALTER TABLE "NORVA_VEN"."PARAMETROS" ADD FOREIGN KEY ("CODIGO_EMPRESA") REFERENCES "NORVA_FIS"."EMPRESA" ("CODIGO_EMPRESA");
ALTER TABLE "NORVA_VEN"."RECEPCAO_PRODUTO" ADD FOREIGN KEY ("ID_ENTIDADE") REFERENCES "NORVA_VEN"."ENTIDADE" ("ID_ENTIDADE");
ALTER TABLE "NORVA_VEN"."RECEPCAO_PRODUTO" ADD FOREIGN KEY ("CODIGO_EMPRESA") REFERENCES "NORVA_FIS"."EMPRESA" ("CODIGO_EMPRESA");
ALTER TABLE "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" ADD FOREIGN KEY ("ID_RECEPCAO_PRODUTO") REFERENCES "NORVA_VEN"."RECEPCAO_PRODUTO" ("ID_RECEPCAO_PRODUTO");
ALTER TABLE "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" ADD FOREIGN KEY ("SEQUENCIAL_PRODUTO") REFERENCES "NORVA_VEN"."PRODUTO" ("SEQUENCIAL_PRODUTO");
ALTER TABLE "NORVA_PCP"."LOTE_ENTRADA" ADD FOREIGN KEY ("SEQUENCIAL_PRODUTO") REFERENCES "NORVA_VEN"."PRODUTO" ("SEQUENCIAL_PRODUTO");
ALTER TABLE "NORVA_PCP"."LOTE_ENTRADA" ADD FOREIGN KEY ("CODIGO_ALMOXARIFADO") REFERENCES "NORVA_MAT"."ALMOXARIFADO" ("CODIGO_ALMOXARIFADO");
ALTER TABLE "NORVA_PCP"."LOTE_ENTRADA" ADD FOREIGN KEY ("ID_CAMARA") REFERENCES "NORVA_MAT"."CAMARA" ("ID_CAMARA");
ALTER TABLE "NORVA_PCP"."LOTE_ENTRADA" ADD FOREIGN KEY ("ID_ITEM_RECEPCAO_PRODUTO") REFERENCES "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" ("ID_ITEM_RECEPCAO_PRODUTO");
ALTER TABLE "NORVA_PCP"."LOTE_ENTRADA" ADD FOREIGN KEY ("ID_ORDEM_VENDA") REFERENCES "NORVA_VEN"."ORDEM_VENDA" ("ID_ORDEM_VENDA");
ALTER TABLE "NORVA_PCP"."LOTE_ENTRADA" ADD FOREIGN KEY ("ESPECIE_MOVIMENTO") REFERENCES "NORVA_MAT"."ESPECIE" ("CODIGO_ESPECIE");
ALTER TABLE "NORVA_CST"."CUSTO_PRODUTO_ACABADO" ADD FOREIGN KEY ("SEQUENCIAL_PRODUTO") REFERENCES "NORVA_VEN"."PRODUTO" ("SEQUENCIAL_PRODUTO");

CREATE INDEX "LOTE_ENTRADA_ALMOX" ON "NORVA_PCP"."LOTE_ENTRADA" ("CODIGO_ALMOXARIFADO");
CREATE INDEX "LOTE_ENTRADA_PROD" ON "NORVA_PCP"."LOTE_ENTRADA" ("SEQUENCIAL_PRODUTO");
CREATE INDEX "LOTE_ENTRADA_DTPROD" ON "NORVA_PCP"."LOTE_ENTRADA" ("DATA_PRODUCAO");
CREATE INDEX "LOTE_ENTRADA_CAMARA" ON "NORVA_PCP"."LOTE_ENTRADA" ("ID_CAMARA");
CREATE INDEX "LOTE_ENTRADA_ITEM" ON "NORVA_PCP"."LOTE_ENTRADA" ("ID_ITEM_RECEPCAO_PRODUTO");
CREATE INDEX "LOTE_ENTRADA_OV" ON "NORVA_PCP"."LOTE_ENTRADA" ("ID_ORDEM_VENDA");
CREATE INDEX "LOTE_ENTRADA_ESPECIE" ON "NORVA_PCP"."LOTE_ENTRADA" ("ESPECIE_MOVIMENTO");
CREATE INDEX "PRODUTO_LINHA" ON "NORVA_VEN"."PRODUTO" ("SEQUENCIAL_LINHA");
CREATE INDEX "PRODUTO_MIX_ITEM_PROD" ON "NORVA_VEN"."PRODUTO_MIX_ITEM" ("SEQUENCIAL_PRODUTO");
CREATE INDEX "ITEM_RECEPCAO_REC" ON "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" ("ID_RECEPCAO_PRODUTO");
CREATE INDEX "ITEM_RECEPCAO_PROD" ON "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" ("SEQUENCIAL_PRODUTO");
CREATE INDEX "RECEPCAO_ENTIDADE" ON "NORVA_VEN"."RECEPCAO_PRODUTO" ("ID_ENTIDADE");
CREATE INDEX "ORDEM_VENDA_EMPRESA" ON "NORVA_VEN"."ORDEM_VENDA" ("CODIGO_EMPRESA");
CREATE INDEX "ALMOXARIFADO_EMPRESA" ON "NORVA_MAT"."ALMOXARIFADO" ("CODIGO_EMPRESA");
CREATE INDEX "CAMARA_ALMOX" ON "NORVA_MAT"."CAMARA" ("CODIGO_ALMOXARIFADO");
CREATE INDEX "USUARIO_EMPRESA_EMP" ON "NORVA"."USUARIO_EMPRESA" ("CODIGO_EMPRESA");
CREATE INDEX "LOTE_ENTRADA_PROD_DATA" ON "NORVA_PCP"."LOTE_ENTRADA" ("SEQUENCIAL_PRODUTO", "DATA_PRODUCAO");
)SQL";

} // namespace erp::pg_schema

-- Oracle dialect on PostgreSQL: what the driver's translated statements
-- rely on.  Run once in a new database by an administrator, before the
-- database's own schema.  Every function gives the results of the embedded
-- driver's built-ins (oracle/builtins.cpp), limits included.  The functions
-- the translated text calls are the rows of the function table
-- (oracle/functions.h); a test checks that each is here with its counts.  Functions that
-- can fail are PL/pgSQL and STABLE, so that the planner never evaluates them
-- ahead of time in a branch that is never taken.
CREATE EXTENSION IF NOT EXISTS pgcrypto;

CREATE TABLE IF NOT EXISTS public."DUAL" ("DUMMY" varchar(1));
INSERT INTO public."DUAL" SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM public."DUAL");
CREATE TABLE IF NOT EXISTS public."ORA_SCHEMAS" ("NAME" text PRIMARY KEY);
CREATE TABLE IF NOT EXISTS public."ORA_SESSION_OBJECTS" ("SCHEMA_NAME" text, "OBJECT_NAME" text NOT NULL);
GRANT SELECT ON public."DUAL", public."ORA_SCHEMAS", public."ORA_SESSION_OBJECTS" TO PUBLIC;

-- ------------------------------------------------------------ numbers as text

-- Oracle's default text of a number: no trailing zeros, no zero before the point.
CREATE OR REPLACE FUNCTION ora_num_text(v numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN NULL
              WHEN v = trunc(v) THEN trunc(v)::text
              ELSE regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.') END
$$;

CREATE OR REPLACE FUNCTION ora_is_number_mask(m text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT u <> '' AND u !~ '[^90.,DGSMI$BL]' AND u ~ '[90]'
    FROM (SELECT regexp_replace(upper(coalesce(m, '')), '^FM', '') AS u) x
$$;

-- A number by a number mask (9 0 . , D G S MI $ B L FM); too few digit
-- positions give '#' signs.
CREATE OR REPLACE FUNCTION ora_fmt_number(v numeric, mask_in text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  mask text := mask_in;
  fm boolean := false;
  trailing_minus boolean := false;
  leading_s boolean := false;
  m text := '';
  c text;
  i int;
  dp int;
  int_mask text;
  dec_mask text;
  decimals int;
  int_digits int;
  r numeric;
  neg boolean;
  ip text;
  fp text := '';
  first_zero int;
  res text := '';
  di int;
  zero_integral boolean;
  digit_left boolean;
  first_non_blank int;
  sgn text;
  frac text;
  k int;
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF length(mask) > 1000 THEN
    RAISE EXCEPTION 'ORA-01481: invalid number format model';
  END IF;
  IF upper(left(mask, 2)) = 'FM' THEN
    fm := true;
    mask := substr(mask, 3);
  END IF;
  i := 1;
  WHILE i <= length(mask) LOOP
    c := upper(substr(mask, i, 1));
    IF c = 'M' AND i < length(mask) AND upper(substr(mask, i + 1, 1)) = 'I' THEN
      trailing_minus := true;
      i := i + 1;
    ELSIF c = 'S' AND i = 1 THEN
      leading_s := true;
    ELSIF c IN ('$', 'B', 'L') THEN
      NULL;
    ELSE
      m := m || c;
    END IF;
    i := i + 1;
  END LOOP;
  dp := coalesce(nullif(least(nullif(strpos(m, '.'), 0), nullif(strpos(m, 'D'), 0)), 0), 0);
  IF dp = 0 THEN
    int_mask := m;
    dec_mask := '';
  ELSE
    int_mask := left(m, dp - 1);
    dec_mask := substr(m, dp + 1);
  END IF;
  decimals := length(dec_mask) - length(translate(dec_mask, '90', ''));
  int_digits := length(int_mask) - length(translate(int_mask, '90', ''));
  r := round(v, decimals);
  neg := r < 0;
  ip := trunc(abs(r))::text;
  IF decimals > 0 THEN
    fp := split_part(abs(r)::text, '.', 2);
  END IF;
  IF ip = '0' THEN ip := ''; END IF;
  IF length(ip) > int_digits THEN
    RETURN repeat('#', length(mask) + 1 - CASE WHEN fm THEN 1 ELSE 0 END);
  END IF;
  first_zero := strpos(int_mask, '0');
  di := length(ip);
  zero_integral := ip = '' AND dec_mask = '';
  FOR i IN REVERSE length(int_mask)..1 LOOP
    c := substr(int_mask, i, 1);
    IF c IN ('9', '0') THEN
      IF di >= 1 THEN
        res := substr(ip, di, 1) || res;
        di := di - 1;
      ELSIF c = '0' OR (first_zero > 0 AND i >= first_zero) THEN
        res := '0' || res;
      ELSIF zero_integral AND i = length(int_mask) THEN
        res := '0' || res;
      ELSE
        res := ' ' || res;
      END IF;
    ELSE
      digit_left := di >= 1 OR (first_zero > 0 AND i > first_zero);
      res := CASE WHEN digit_left THEN CASE WHEN c = 'G' THEN ',' ELSE c END ELSE ' ' END || res;
    END IF;
  END LOOP;
  first_non_blank := coalesce(nullif(length(res) - length(ltrim(res, ' ')) + 1, length(res) + 1), 0);
  sgn := CASE WHEN neg THEN '-' WHEN leading_s THEN '+' ELSE ' ' END;
  IF trailing_minus THEN sgn := ''; END IF;
  IF first_non_blank = 0 THEN
    res := res || sgn;
  ELSE
    res := left(res, first_non_blank - 1) || sgn || substr(res, first_non_blank);
  END IF;
  IF dp > 0 THEN
    res := res || '.';
    frac := '';
    k := 1;
    FOR i IN 1..length(dec_mask) LOOP
      c := substr(dec_mask, i, 1);
      IF c IN ('9', '0') THEN
        frac := frac || CASE WHEN k <= length(fp) THEN substr(fp, k, 1) ELSE '0' END;
        k := k + 1;
      ELSE
        frac := frac || c;
      END IF;
    END LOOP;
    IF fm THEN
      i := length(dec_mask);
      WHILE i >= 1 AND substr(dec_mask, i, 1) = '9' AND frac <> '' AND right(frac, 1) = '0' LOOP
        frac := left(frac, -1);
        i := i - 1;
      END LOOP;
    END IF;
    res := res || frac;
  END IF;
  IF trailing_minus THEN
    res := res || CASE WHEN neg THEN '-' WHEN fm THEN '' ELSE ' ' END;
  END IF;
  IF fm THEN res := btrim(res, E' \t\r\n'); END IF;
  RETURN nullif(res, '');
END
$$;

-- ------------------------------------------------------------ dates

CREATE OR REPLACE FUNCTION ora_fmt_int(v int, width int, fm boolean) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN fm OR length(v::text) >= width THEN v::text ELSE lpad(v::text, width, '0') END
$$;

-- A date by a date mask (YYYY RRRR YY RR MONTH MON MM DDD DD DAY DY D HH24
-- HH12 HH MI SS AM PM FM "text").
CREATE OR REPLACE FUNCTION ora_fmt_date(v timestamp, mask text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  months text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                         'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
  days text[] := ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY'];
  res text := '';
  fm boolean := false;
  i int := 1;
  j int;
  n int := length(mask);
  u text;
  y int;
  mo int;
  d int;
  h int;
  mi int;
  s int;
  dow int;
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  y := extract(year FROM v)::int;
  mo := extract(month FROM v)::int;
  d := extract(day FROM v)::int;
  h := extract(hour FROM v)::int;
  mi := extract(minute FROM v)::int;
  s := floor(extract(second FROM v))::int;
  dow := extract(dow FROM v)::int;
  WHILE i <= n LOOP
    u := upper(substr(mask, i, 5));
    IF left(u, 1) = '"' THEN
      j := strpos(substr(mask, i + 1), '"');
      IF j = 0 THEN
        res := res || substr(mask, i + 1);
        i := n + 1;
      ELSE
        res := res || substr(mask, i + 1, j - 1);
        i := i + j + 1;
      END IF;
    ELSIF left(u, 2) = 'FM' THEN
      fm := NOT fm;
      i := i + 2;
    ELSIF left(u, 4) IN ('YYYY', 'RRRR') THEN
      res := res || ora_fmt_int(y, 4, fm);
      i := i + 4;
    ELSIF left(u, 2) IN ('YY', 'RR') THEN
      res := res || ora_fmt_int(y % 100, 2, fm);
      i := i + 2;
    ELSIF u = 'MONTH' THEN
      res := res || months[mo];
      i := i + 5;
    ELSIF left(u, 3) = 'MON' THEN
      res := res || left(months[mo], 3);
      i := i + 3;
    ELSIF left(u, 2) = 'MM' THEN
      res := res || ora_fmt_int(mo, 2, fm);
      i := i + 2;
    ELSIF left(u, 2) = 'MI' THEN
      res := res || ora_fmt_int(mi, 2, fm);
      i := i + 2;
    ELSIF left(u, 3) = 'DDD' THEN
      res := res || ora_fmt_int(extract(doy FROM v)::int, 3, fm);
      i := i + 3;
    ELSIF left(u, 2) = 'DD' THEN
      res := res || ora_fmt_int(d, 2, fm);
      i := i + 2;
    ELSIF left(u, 3) = 'DAY' THEN
      res := res || days[dow + 1];
      i := i + 3;
    ELSIF left(u, 2) = 'DY' THEN
      res := res || left(days[dow + 1], 3);
      i := i + 2;
    ELSIF left(u, 1) = 'D' THEN
      res := res || (dow + 1)::text;
      i := i + 1;
    ELSIF left(u, 4) = 'HH24' THEN
      res := res || ora_fmt_int(h, 2, fm);
      i := i + 4;
    ELSIF left(u, 2) = 'HH' THEN
      res := res || ora_fmt_int(CASE WHEN h % 12 = 0 THEN 12 ELSE h % 12 END, 2, fm);
      i := i + CASE WHEN left(u, 4) = 'HH12' THEN 4 ELSE 2 END;
    ELSIF left(u, 2) = 'SS' THEN
      res := res || ora_fmt_int(s, 2, fm);
      i := i + 2;
    ELSIF left(u, 2) IN ('AM', 'PM') THEN
      res := res || CASE WHEN h < 12 THEN 'AM' ELSE 'PM' END;
      i := i + 2;
    ELSE
      res := res || substr(mask, i, 1);
      i := i + 1;
    END IF;
  END LOOP;
  RETURN nullif(res, '');
END
$$;

-- Default text of a date: dd/mm/yyyy, with the time of day when it is not midnight.
CREATE OR REPLACE FUNCTION ora_date_text(v timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN NULL
              WHEN v = date_trunc('day', v) THEN to_char(v, 'DD/MM/YYYY')
              ELSE to_char(v, 'DD/MM/YYYY HH24:MI:SS') END
$$;

CREATE OR REPLACE FUNCTION ora_days_in_month(y int, m int) RETURNS int
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN m = 2 AND ((y % 4 = 0 AND y % 100 <> 0) OR y % 400 = 0) THEN 29
              ELSE (ARRAY[31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31])[m] END
$$;

-- Text to a date by a mask; without one "DD/MM/YYYY[ HH24:MI[:SS]]" or ISO
-- "YYYY-MM-DD[ HH24:MI:SS]".  The rest of the mask is optional once the
-- text ends; separators match any one character that is no letter or digit.
CREATE OR REPLACE FUNCTION ora_to_date(t text, mask_in text) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  months text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                         'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
  s text := btrim(t, E' \t\r\n\f\v');
  mask text := coalesce(mask_in, '');
  y int := 1;
  mo int := 1;
  d int := 1;
  h int := 0;
  mi int := 0;
  sec int := 0;
  pm boolean := false;
  ampm boolean := false;
  i int := 1;
  k int := 1;
  u text;
  field text;
  width int;
  digits text;
  val int;
  found boolean;
  nonnum constant text := 'ORA-01858: a non-numeric character was found where a numeric was expected';
BEGIN
  IF t IS NULL OR t = '' THEN RETURN NULL; END IF;
  IF mask = '' THEN
    IF length(s) >= 10 AND substr(s, 5, 1) = '-' THEN
      mask := CASE WHEN length(s) > 10 THEN 'YYYY-MM-DD HH24:MI:SS' ELSE 'YYYY-MM-DD' END;
    ELSE
      mask := 'DD/MM/YYYY HH24:MI:SS';
    END IF;
  END IF;
  WHILE i <= length(mask) LOOP
    EXIT WHEN k > length(s);
    u := upper(substr(mask, i, 5));
    field := NULL;
    IF left(u, 2) IN ('FM', 'FX') THEN
      i := i + 2;
      CONTINUE;
    ELSIF left(u, 4) IN ('YYYY', 'RRRR') THEN field := 'Y'; width := 4; i := i + 4;
    ELSIF left(u, 2) IN ('YY', 'RR') THEN field := 'y'; width := 2; i := i + 2;
    ELSIF left(u, 3) = 'MON' THEN
      found := false;
      FOR m IN 1..12 LOOP
        IF upper(substr(s, k, length(months[m]))) = months[m] THEN
          mo := m; k := k + length(months[m]); found := true; EXIT;
        ELSIF upper(substr(s, k, 3)) = left(months[m], 3) THEN
          mo := m; k := k + 3; found := true; EXIT;
        END IF;
      END LOOP;
      IF NOT found THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
      i := i + CASE WHEN u = 'MONTH' THEN 5 ELSE 3 END;
    ELSIF left(u, 2) = 'MM' THEN field := 'M'; width := 2; i := i + 2;
    ELSIF left(u, 2) = 'MI' THEN field := 'I'; width := 2; i := i + 2;
    ELSIF left(u, 2) = 'DD' THEN field := 'D'; width := 2; i := i + 2;
    ELSIF left(u, 4) = 'HH24' THEN field := 'H'; width := 2; i := i + 4;
    ELSIF left(u, 4) = 'HH12' THEN field := 'H'; width := 2; i := i + 4;
    ELSIF left(u, 2) = 'HH' THEN field := 'H'; width := 2; i := i + 2;
    ELSIF left(u, 2) = 'SS' THEN field := 'S'; width := 2; i := i + 2;
    ELSIF left(u, 2) IN ('AM', 'PM') THEN
      ampm := true;
      pm := upper(substr(s, k, 2)) = 'PM';
      k := k + 2;
      i := i + 2;
    ELSE
      IF substr(s, k, 1) ~ '[[:alnum:]]' THEN RAISE EXCEPTION '%', nonnum; END IF;
      k := k + 1;
      i := i + 1;
    END IF;
    IF field IS NOT NULL THEN
      WHILE substr(s, k, 1) = ' ' LOOP k := k + 1; END LOOP;
      digits := substring(substr(s, k, width) FROM '^[0-9]+');
      IF digits IS NULL THEN RAISE EXCEPTION '%', nonnum; END IF;
      k := k + length(digits);
      val := digits::int;
      CASE field
        WHEN 'Y' THEN y := val;
        WHEN 'y' THEN y := val + CASE WHEN val < 50 THEN 2000 ELSE 1900 END;
        WHEN 'M' THEN mo := val;
        WHEN 'I' THEN mi := val;
        WHEN 'D' THEN d := val;
        WHEN 'H' THEN h := val;
        ELSE sec := val;
      END CASE;
    END IF;
  END LOOP;
  WHILE substr(s, k, 1) = ' ' LOOP k := k + 1; END LOOP;
  IF k <= length(s) THEN
    RAISE EXCEPTION 'ORA-01830: date format picture ends before converting entire input string';
  END IF;
  IF ampm THEN
    IF h = 12 THEN h := 0; END IF;
    IF pm THEN h := h + 12; END IF;
  END IF;
  IF mo < 1 OR mo > 12 THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
  IF y < 1 THEN
    RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
  END IF;
  IF d < 1 OR d > ora_days_in_month(y, mo) THEN
    RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month';
  END IF;
  IF h > 23 THEN RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23'; END IF;
  IF mi > 59 THEN RAISE EXCEPTION 'ORA-01851: minutes must be between 0 and 59'; END IF;
  IF sec > 59 THEN RAISE EXCEPTION 'ORA-01852: seconds must be between 0 and 59'; END IF;
  RETURN make_timestamp(y, mo, d, h, mi, sec);
END
$$;

CREATE OR REPLACE FUNCTION ora_to_date(t text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_date(t, NULL) $$;
CREATE OR REPLACE FUNCTION ora_to_date(v timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION ora_to_date(v timestamp, mask text) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;

-- A date within Oracle's years (here: 1 to 9999).
CREATE OR REPLACE FUNCTION ora_check_date(v timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF v IS NOT NULL AND (v < timestamp '0001-01-01' OR v >= timestamp '10000-01-01') THEN
    RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
  END IF;
  RETURN v;
END
$$;

-- Date arithmetic in days: date + n (fractions are times of day, to the
-- second), date - date.
CREATE OR REPLACE FUNCTION ora_date_add(v timestamp, days numeric) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF v IS NULL OR days IS NULL THEN RETURN NULL; END IF;
  IF abs(days) > 4000000 THEN
    RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
  END IF;
  RETURN ora_check_date(v + make_interval(secs => round(days * 86400)::double precision));
END
$$;

CREATE OR REPLACE FUNCTION ora_date_diff(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT extract(epoch FROM (a - b)) / 86400
$$;

-- + and - on numbers and dates, picked by the values' types.
CREATE OR REPLACE FUNCTION ora_add(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION ora_add(a timestamp, b numeric) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_add(a, b) $$;
CREATE OR REPLACE FUNCTION ora_add(a numeric, b timestamp) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_add(b, a) $$;
CREATE OR REPLACE FUNCTION ora_sub(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a - b $$;
CREATE OR REPLACE FUNCTION ora_sub(a timestamp, b numeric) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_add(a, -b) $$;
CREATE OR REPLACE FUNCTION ora_sub(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_date_diff(a, b) $$;

-- TRUNC(a) - TRUNC(b): whole days (or whole numbers) apart; two days
-- subtract as dates, an integer, without the fractions of ora_date_diff.
CREATE OR REPLACE FUNCTION ora_sub_days(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (a::date - b::date)::numeric $$;
CREATE OR REPLACE FUNCTION ora_sub_days(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a - b $$;
CREATE OR REPLACE FUNCTION ora_sub_days(a timestamp, b numeric) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_add(a, -b) $$;

-- Oracle evaluates SYSDATE once per statement, to the second.
CREATE OR REPLACE FUNCTION ora_sysdate() RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT date_trunc('second', statement_timestamp())::timestamp
$$;

CREATE OR REPLACE FUNCTION ora_user() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT upper(session_user::text) $$;

-- TRUNC / ROUND of a date: to the day, or by a format (MM, YYYY, HH, MI, DD).
CREATE OR REPLACE FUNCTION ora_trunc_date(v timestamp, fmt text) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  f text := upper(coalesce(fmt, ''));
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  PERFORM ora_check_date(v);
  IF f = '' OR f IN ('DD', 'DDD', 'J') THEN RETURN date_trunc('day', v); END IF;
  IF f IN ('MM', 'MON', 'MONTH') THEN RETURN date_trunc('month', v); END IF;
  IF f IN ('YYYY', 'YY', 'YEAR', 'Y', 'RRRR') THEN RETURN date_trunc('year', v); END IF;
  IF f IN ('HH', 'HH24') THEN RETURN date_trunc('hour', v); END IF;
  IF f = 'MI' THEN RETURN date_trunc('minute', v); END IF;
  RAISE EXCEPTION 'ORA-01898: too many precision specifiers';
END
$$;
-- to the day: plain SQL, so that the planner works it into the statement
CREATE OR REPLACE FUNCTION ora_trunc_date(v timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('day', v) $$;
CREATE OR REPLACE FUNCTION ora_trunc_date(t text, fmt text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_trunc_date(ora_to_date(t), fmt) $$;
CREATE OR REPLACE FUNCTION ora_trunc_date(t text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_trunc_date(ora_to_date(t), NULL) $$;
CREATE OR REPLACE FUNCTION ora_trunc(v timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('day', v) $$;
CREATE OR REPLACE FUNCTION ora_trunc(v timestamp, fmt text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_trunc_date(v, fmt) $$;
CREATE OR REPLACE FUNCTION ora_round(v timestamp) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_trunc_date(ora_date_add(v, 0.5), NULL) $$;

-- Decimal places of ROUND and TRUNC: beyond 400 either way nothing changes;
-- NaN places are out of range.  STABLE, as the functions that take them:
-- no error is raised while a statement is planned.
CREATE OR REPLACE FUNCTION ora_places(n numeric) RETURNS int
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF n = 'NaN' THEN RAISE EXCEPTION 'ORA-01428: argument is out of range'; END IF;
  RETURN CASE WHEN n > 400 THEN 400 WHEN n < -400 THEN -400 ELSE trunc(n)::int END;
END
$$;

CREATE OR REPLACE FUNCTION ora_trunc(v numeric, places numeric) RETURNS numeric
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(v, ora_places(places)) $$;
CREATE OR REPLACE FUNCTION ora_trunc(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(v) $$;

CREATE OR REPLACE FUNCTION ora_round(v numeric, places numeric) RETURNS numeric
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT round(v, ora_places(places)) $$;
CREATE OR REPLACE FUNCTION ora_round(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v) $$;

CREATE OR REPLACE FUNCTION ora_add_months(v timestamp, n numeric) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  y int;
  mo int;
  d int;
  months bigint;
  last_day boolean;
  ny int;
  nm int;
BEGIN
  IF v IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n = 'NaN' OR trunc(n) < -200000 OR trunc(n) > 200000 THEN
    RAISE EXCEPTION 'ORA-01428: argument is out of range';
  END IF;
  PERFORM ora_check_date(v);
  y := extract(year FROM v)::int;
  mo := extract(month FROM v)::int;
  d := extract(day FROM v)::int;
  last_day := d = ora_days_in_month(y, mo);
  months := y::bigint * 12 + (mo - 1) + trunc(n)::bigint;
  IF months < 12 OR months >= 10000::bigint * 12 THEN
    RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
  END IF;
  ny := (months / 12)::int;
  nm := (months % 12)::int + 1;
  d := CASE WHEN last_day THEN ora_days_in_month(ny, nm) ELSE least(d, ora_days_in_month(ny, nm)) END;
  RETURN make_timestamp(ny, nm, d, 0, 0, 0) + (v - date_trunc('day', v));
END
$$;

CREATE OR REPLACE FUNCTION ora_last_day(v timestamp) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  PERFORM ora_check_date(v);
  RETURN date_trunc('month', v) + interval '1 month' - interval '1 day' + (v - date_trunc('day', v));
END
$$;

-- ------------------------------------------------------------ conversions

CREATE OR REPLACE FUNCTION ora_to_number(t text, mask text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  s text := t;
BEGIN
  IF t IS NULL OR t = '' THEN RETURN NULL; END IF;
  IF mask IS NOT NULL AND mask <> '' THEN
    s := translate(s, ',$ ', '');
  END IF;
  s := btrim(s, E' \t\r\n\f\v');
  IF s !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
    RAISE EXCEPTION 'ORA-01722: invalid number' USING ERRCODE = '22P02';
  END IF;
  RETURN s::numeric;
END
$$;
-- Without a mask (the usual case, once per row of a report) in plain SQL,
-- so that the planner works it into the statement; the error is raised
-- only where a value is no number.
CREATE OR REPLACE FUNCTION ora_invalid_number() RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION 'ORA-01722: invalid number' USING ERRCODE = '22P02';
END
$$;
CREATE OR REPLACE FUNCTION ora_to_number(t text) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN t IS NULL OR t = '' THEN NULL
              WHEN btrim(t, E' \t\r\n\f\v') ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$'
                THEN btrim(t, E' \t\r\n\f\v')::numeric
              ELSE ora_invalid_number() END
$$;
CREATE OR REPLACE FUNCTION ora_to_number(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
-- integer columns stay integers (and their indexes stay usable)
CREATE OR REPLACE FUNCTION ora_to_number(v smallint) RETURNS smallint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION ora_to_number(v integer) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION ora_to_number(v bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION ora_to_number(v numeric, mask text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;

CREATE OR REPLACE FUNCTION ora_to_char(v numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_num_text(v) $$;
CREATE OR REPLACE FUNCTION ora_to_char(t text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(t, '') $$;
CREATE OR REPLACE FUNCTION ora_to_char(v timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_date_text(v) $$;
CREATE OR REPLACE FUNCTION ora_to_char(v numeric, mask text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF mask IS NULL OR mask = '' THEN RETURN ora_num_text(v); END IF;
  IF NOT ora_is_number_mask(mask) THEN
    RAISE EXCEPTION 'ORA-01481: invalid number format model';
  END IF;
  RETURN ora_fmt_number(v, mask);
END
$$;
CREATE OR REPLACE FUNCTION ora_to_char(t text, mask text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF t IS NULL OR t = '' THEN RETURN NULL; END IF;
  IF mask IS NULL OR mask = '' THEN RETURN t; END IF;
  IF ora_is_number_mask(mask) THEN RETURN ora_fmt_number(ora_to_number(t), mask); END IF;
  RETURN ora_fmt_date(ora_check_date(ora_to_date(t)), mask);
END
$$;
CREATE OR REPLACE FUNCTION ora_to_char(v timestamp, mask text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF mask IS NULL OR mask = '' THEN RETURN ora_date_text(v); END IF;
  RETURN ora_fmt_date(ora_check_date(v), mask);
END
$$;
CREATE OR REPLACE FUNCTION ora_to_char_date(v timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_char(v, NULL) $$;
CREATE OR REPLACE FUNCTION ora_to_char_date(v timestamp, mask text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_char(v, mask) $$;
CREATE OR REPLACE FUNCTION ora_to_char_date(t text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_char(ora_to_date(t), NULL) $$;
CREATE OR REPLACE FUNCTION ora_to_char_date(t text, mask text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_to_char(ora_to_date(t), mask) $$;

-- ------------------------------------------------------------ arithmetic

CREATE OR REPLACE FUNCTION ora_div(a numeric, b numeric) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  IF b = 0 THEN
    RAISE EXCEPTION 'ORA-01476: divisor is equal to zero' USING ERRCODE = '22012';
  END IF;
  RETURN a / b;
END
$$;

CREATE OR REPLACE FUNCTION ora_mod(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END
$$;
CREATE OR REPLACE FUNCTION ora_sign(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sign(v) $$;
CREATE OR REPLACE FUNCTION ora_floor(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT floor(v) $$;
CREATE OR REPLACE FUNCTION ora_ceil(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ceil(v) $$;
CREATE OR REPLACE FUNCTION ora_sqrt(v numeric) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF v < 0 THEN RAISE EXCEPTION 'ORA-01428: argument is out of range'; END IF;
  RETURN sqrt(v);
END
$$;
CREATE OR REPLACE FUNCTION ora_power(a numeric, b numeric) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  RETURN power(a, b);
EXCEPTION WHEN numeric_value_out_of_range OR invalid_argument_for_power_function THEN
  RAISE EXCEPTION 'ORA-01428: argument is out of range';
END
$$;

-- GREATEST / LEAST: NULL when any argument is NULL.
CREATE OR REPLACE FUNCTION ora_greatest(VARIADIC v anyarray) RETURNS anyelement
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN array_position(v, NULL) IS NOT NULL THEN NULL
              ELSE (SELECT max(x) FROM unnest(v) AS x) END
$$;
CREATE OR REPLACE FUNCTION ora_least(VARIADIC v anyarray) RETURNS anyelement
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN array_position(v, NULL) IS NOT NULL THEN NULL
              ELSE (SELECT min(x) FROM unnest(v) AS x) END
$$;

-- ------------------------------------------------------------ text

-- || : NULL terms are skipped; an empty result is NULL; at most a mebibyte.
CREATE OR REPLACE FUNCTION ora_concat(VARIADIC parts text[]) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  r text := array_to_string(parts, '');
BEGIN
  IF octet_length(r) > 1048576 THEN
    RAISE EXCEPTION 'ORA-01489: result of string concatenation is too long';
  END IF;
  RETURN nullif(r, '');
END
$$;
CREATE OR REPLACE FUNCTION ora_concat(a text, b text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_concat(VARIADIC ARRAY[a, b]) $$;

-- A position or length past the ends means the end itself.
CREATE OR REPLACE FUNCTION ora_position(n numeric) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF n = 'NaN' THEN RAISE EXCEPTION 'ORA-01428: argument is out of range'; END IF;
  RETURN CASE WHEN n > 4e18 THEN 4000000000000000000 WHEN n < -4e18 THEN -4000000000000000000
              ELSE trunc(n)::bigint END;
END
$$;

CREATE OR REPLACE FUNCTION ora_substr(s text, p numeric, l numeric) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  len bigint;
  pos bigint;
  cnt bigint;
BEGIN
  IF s IS NULL OR s = '' OR p IS NULL OR l IS NULL THEN RETURN NULL; END IF;
  len := length(s);
  pos := ora_position(p);
  cnt := ora_position(l);
  IF pos = 0 THEN pos := 1; END IF;
  IF pos < 0 THEN pos := len + pos + 1; END IF;
  IF pos < 1 OR pos > len OR cnt < 1 THEN RETURN NULL; END IF;
  RETURN nullif(substr(s, pos::int, least(cnt, len - pos + 1)::int), '');
END
$$;
CREATE OR REPLACE FUNCTION ora_substr(s text, p numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN s IS NULL OR p IS NULL THEN NULL ELSE ora_substr(s, p, length(s)) END
$$;

CREATE OR REPLACE FUNCTION ora_upper(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(upper(s), '') $$;
CREATE OR REPLACE FUNCTION ora_lower(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(lower(s), '') $$;
CREATE OR REPLACE FUNCTION ora_initcap(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(initcap(s), '') $$;
CREATE OR REPLACE FUNCTION ora_length(s text) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(length(s), 0) $$;

CREATE OR REPLACE FUNCTION ora_instr(s text, sub text, p numeric, occ numeric) RETURNS bigint
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  pos bigint;
  nth bigint;
  n bigint;
  m bigint;
  i bigint;
BEGIN
  IF s IS NULL OR s = '' OR sub IS NULL OR sub = '' OR p IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
  pos := ora_position(p);
  nth := ora_position(occ);
  IF nth < 1 THEN RAISE EXCEPTION 'ORA-01428: argument is out of range'; END IF;
  IF pos = 0 THEN RETURN 0; END IF;
  n := length(s);
  m := length(sub);
  IF pos > n + 1 OR pos < -n THEN RETURN 0; END IF;
  IF pos > 0 THEN
    i := pos;
    WHILE i + m - 1 <= n LOOP
      -- the next match from i on
      IF strpos(substr(s, i::int), sub) = 0 THEN RETURN 0; END IF;
      i := i + strpos(substr(s, i::int), sub) - 1;
      nth := nth - 1;
      IF nth = 0 THEN RETURN i; END IF;
      i := i + 1;
    END LOOP;
  ELSE
    i := n + pos + 1;
    WHILE i >= 1 LOOP
      IF i + m - 1 <= n AND substr(s, i::int, m::int) = sub THEN
        nth := nth - 1;
        IF nth = 0 THEN RETURN i; END IF;
      END IF;
      i := i - 1;
    END LOOP;
  END IF;
  RETURN 0;
END
$$;
CREATE OR REPLACE FUNCTION ora_instr(s text, sub text, p numeric) RETURNS bigint
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_instr(s, sub, p, 1) $$;
CREATE OR REPLACE FUNCTION ora_instr(s text, sub text) RETURNS bigint
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_instr(s, sub, 1, 1) $$;

-- LPAD / RPAD: at most 32767 characters; an empty pad is NULL.
CREATE OR REPLACE FUNCTION ora_pad(s text, n numeric, p text, to_left boolean) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  len bigint;
BEGIN
  IF s IS NULL OR s = '' OR n IS NULL OR p IS NULL OR p = '' THEN RETURN NULL; END IF;
  len := ora_position(n);
  IF len < 1 THEN RETURN NULL; END IF;
  IF len > 32767 THEN RAISE EXCEPTION 'ORA-01428: argument is out of range'; END IF;
  IF length(s) >= len THEN RETURN left(s, len::int); END IF;
  RETURN CASE WHEN to_left THEN lpad(s, len::int, p) ELSE rpad(s, len::int, p) END;
END
$$;
CREATE OR REPLACE FUNCTION ora_lpad(s text, n numeric, p text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_pad(s, n, p, true) $$;
CREATE OR REPLACE FUNCTION ora_lpad(s text, n numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_pad(s, n, ' ', true) $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n numeric, p text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_pad(s, n, p, false) $$;
CREATE OR REPLACE FUNCTION ora_rpad(s text, n numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_pad(s, n, ' ', false) $$;

-- REPLACE: an empty or NULL search text finds nothing; at most a mebibyte.
CREATE OR REPLACE FUNCTION ora_replace(s text, f text, t text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
  hits bigint;
BEGIN
  IF s IS NULL OR s = '' THEN RETURN NULL; END IF;
  IF f IS NULL OR f = '' THEN RETURN s; END IF;
  hits := (octet_length(s) - octet_length(replace(s, f, ''))) / octet_length(f);
  IF octet_length(s) + hits * (octet_length(coalesce(t, '')) - octet_length(f)) > 1048576 THEN
    RAISE EXCEPTION 'ORA-01489: result of string concatenation is too long';
  END IF;
  RETURN nullif(replace(s, f, coalesce(t, '')), '');
END
$$;
CREATE OR REPLACE FUNCTION ora_replace(s text, f text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_replace(s, f, NULL) $$;

CREATE OR REPLACE FUNCTION ora_trim(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(btrim(s, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora_ltrim(s text, chars text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(ltrim(s, nullif(chars, '')), '') $$;
CREATE OR REPLACE FUNCTION ora_ltrim(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(ltrim(s, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora_rtrim(s text, chars text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(rtrim(s, nullif(chars, '')), '') $$;
CREATE OR REPLACE FUNCTION ora_rtrim(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(rtrim(s, ' '), '') $$;

CREATE OR REPLACE FUNCTION ora_chr(n numeric) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  IF n IS NULL THEN RETURN NULL; END IF;
  IF n = 'NaN' OR trunc(n) < 0 OR trunc(n) > 4294967295 THEN
    RAISE EXCEPTION 'ORA-01428: argument is out of range';
  END IF;
  -- the low byte, as a single-byte character set has it
  RETURN CASE WHEN trunc(n)::bigint % 256 = 0 THEN NULL ELSE chr((trunc(n)::bigint % 256)::int) END;
END
$$;

-- ------------------------------------------------------------ DECODE

-- DECODE's comparison key: the value, or for NULL (and '') a value of the
-- same type that no value of the ERP takes, so that NULL matches NULL.
CREATE OR REPLACE FUNCTION ora_decode_key(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(v, 'NaN'::numeric) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(nullif(v, ''), E'\x01\x02NULL\x02\x01') $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(v, '-infinity'::timestamp) $$;
-- The key of v converted as the first search value's type dictates.
CREATE OR REPLACE FUNCTION ora_decode_key(v numeric, first numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(v) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v text, first numeric) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(ora_to_number(v)) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v timestamp, first numeric) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(ora_to_number(ora_to_char(v))) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v text, first text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(v) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v numeric, first text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(ora_num_text(v)) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v timestamp, first text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(ora_date_text(v)) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v timestamp, first timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(v) $$;
CREATE OR REPLACE FUNCTION ora_decode_key(v text, first timestamp) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_decode_key(ora_to_date(v)) $$;

-- The position of the first search value equal to the value (NULL equal
-- to NULL), 0 when none is.
CREATE OR REPLACE FUNCTION ora_decode_index(v numeric, VARIADIC s numeric[]) RETURNS int
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT coalesce((SELECT min(i) FROM generate_subscripts(s, 1) AS i
                    WHERE ora_decode_key(s[i]) = ora_decode_key(v)), 0)
$$;
CREATE OR REPLACE FUNCTION ora_decode_index(v text, VARIADIC s numeric[]) RETURNS int
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT ora_decode_index(ora_to_number(v), VARIADIC s) $$;
CREATE OR REPLACE FUNCTION ora_decode_index(v text, VARIADIC s text[]) RETURNS int
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT coalesce((SELECT min(i) FROM generate_subscripts(s, 1) AS i
                    WHERE ora_decode_key(s[i]) = ora_decode_key(v)), 0)
$$;
CREATE OR REPLACE FUNCTION ora_decode_index(v numeric, VARIADIC s text[]) RETURNS int
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora_decode_index(ora_num_text(v), VARIADIC s) $$;
CREATE OR REPLACE FUNCTION ora_decode_index(v timestamp, VARIADIC s timestamp[]) RETURNS int
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT coalesce((SELECT min(i) FROM generate_subscripts(s, 1) AS i
                    WHERE ora_decode_key(s[i]) = ora_decode_key(v)), 0)
$$;

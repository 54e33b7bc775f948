-- Velmora tables on PostgreSQL, in a database of encoding SQL_ASCII with the orafce extension:
-- strings are GBK bytes passed unchanged, so varchar(n) counts bytes. docs/database.md describes
-- every column.
--
-- The send scans are partitioned by month on OPERA_DATE, so that a report's period reads only its
-- months and an old month goes with one drop. A month's partition must exist before its scans
-- arrive (docs/scaling.md); until then, and for dates no month covers, rows land in the default
-- partition. Arrivals, other scans and accounting rows stay whole: the follow-car report looks up
-- a bill's earliest scan and its accounting row without a date, which on a partitioned table
-- probes every month's index.

CREATE TABLE TAB_SITE (
    SITE_CODE               varchar(20)   NOT NULL,
    SITE_NAME               varchar(50)   NOT NULL,
    SITE_TYPE               varchar(10)   NOT NULL,
    SUPERIOR_SITE           varchar(50),
    SUPERIOR_FINANCE_CENTER varchar(50),
    PROVINCE                varchar(30),
    SAME_SITE               varchar(4000)
);

CREATE TABLE TAB_EMPLOYEE (
    EMPLOYEE_CODE varchar(20)  NOT NULL,
    EMPLOYEE_NAME varchar(30)  NOT NULL,
    OWNER_SITE    varchar(50)  NOT NULL,
    DEPT_NAME     varchar(30),
    POST_NAME     varchar(30),
    MOBILE        varchar(20)
);

CREATE TABLE TAB_EMPLOYEE_GROUP (
    GROUP_CODE         varchar(20)    NOT NULL,
    GROUP_NAME         varchar(50)    NOT NULL,
    GROUP_TYPE         varchar(10)    NOT NULL,
    OWNER_SITE         varchar(50)    NOT NULL,
    SEND_CONFIRM_MONEY numeric(10,4),
    ARRIVE_MONEY       numeric(10,4),
    DRIVER             varchar(30),
    CAR_NUMBER         varchar(20),
    CLASS_TYPE         varchar(10),
    EMPLOYEE_NAME      varchar(4000),
    EMPLOYEE_NAME1     varchar(4000),
    EMPLOYEE_NAME2     varchar(4000),
    PERSONNEL          varchar(4000),
    PERSONNEL1         varchar(4000),
    PERSONNEL2         varchar(4000),
    SITE_NAMES         varchar(4000),
    SITE_NAMES1        varchar(4000),
    SITE_NAMES2        varchar(4000),
    REMARK             varchar(200)
);

CREATE TABLE TAB_SCAN_SEND (
    BILL_CODE           varchar(20)    NOT NULL,
    SCAN_SITE           varchar(50)    NOT NULL,
    PRE_OR_NEXT_STATION varchar(50),
    SCAN_MAN_CODE       varchar(20),
    SCAN_MAN            varchar(30),
    CLASSTYPE           varchar(10),
    PIECE               numeric(10),
    WEIGHT              numeric(12,2),
    OPERA_DATE          timestamp(0)   NOT NULL,
    BL_CHECKING_ID      numeric(12)
) PARTITION BY RANGE (OPERA_DATE);
CREATE TABLE TAB_SCAN_SEND_DEFAULT PARTITION OF TAB_SCAN_SEND DEFAULT;

CREATE TABLE TAB_SCAN_COME (
    BILL_CODE           varchar(20)    NOT NULL,
    SCAN_SITE           varchar(50)    NOT NULL,
    PRE_OR_NEXT_STATION varchar(50),
    SCAN_MAN_CODE       varchar(20),
    SCAN_MAN            varchar(30),
    PIECE               numeric(10),
    WEIGHT              numeric(12,2),
    SCAN_DATE           timestamp(0)   NOT NULL
);

CREATE TABLE TAB_SCAN_OTHER (
    BILL_CODE           varchar(20)    NOT NULL,
    SCAN_SITE           varchar(50)    NOT NULL,
    SCAN_TYPE           varchar(20)    NOT NULL,
    PRE_OR_NEXT_STATION varchar(50),
    SCAN_MAN_CODE       varchar(20),
    SCAN_MAN            varchar(30),
    PIECE               numeric(10),
    WEIGHT              numeric(12,2),
    SCAN_DATE           timestamp(0)   NOT NULL
);

CREATE TABLE TAB_ACCOUNT_LIST (
    BILL_CODE         varchar(20)    NOT NULL,
    SCAN_SITE         varchar(50)    NOT NULL,
    SEND_SITE         varchar(50),
    DISPATCH_SITE     varchar(50),
    PIECE_NUMBER      numeric(10),
    SETTLEMENT_WEIGHT numeric(12,2),
    CREATE_DATE       timestamp(0)   NOT NULL
);

-- indexes
-- Created after a bulk load, which is much faster than loading into indexed tables. The names are
-- those the module's statements give in their optimizer hints.

CREATE UNIQUE INDEX TAB_SITE_P ON TAB_SITE (SITE_CODE);
CREATE UNIQUE INDEX TAB_SITE_U ON TAB_SITE (SITE_NAME);
CREATE INDEX TAB_SITE_I ON TAB_SITE (SUPERIOR_SITE, SITE_NAME);

CREATE UNIQUE INDEX TAB_EMPLOYEE_P ON TAB_EMPLOYEE (EMPLOYEE_CODE);
CREATE INDEX TAB_EMPLOYEE_I ON TAB_EMPLOYEE (OWNER_SITE);

CREATE UNIQUE INDEX TAB_EMPLOYEE_GROUP_U ON TAB_EMPLOYEE_GROUP (OWNER_SITE, GROUP_CODE);
CREATE INDEX TAB_EMPLOYEE_GROUP_I ON TAB_EMPLOYEE_GROUP (OWNER_SITE, GROUP_TYPE, GROUP_NAME);

-- Both hold every column the report statements read, so a month of sends is read from an index
-- alone: I4 for the whole network's period, I3 for one site's.
CREATE INDEX TAB_SCAN_SEND_I4 ON TAB_SCAN_SEND
    (OPERA_DATE, SCAN_SITE, SCAN_MAN, CLASSTYPE, PRE_OR_NEXT_STATION, PIECE, BL_CHECKING_ID);
CREATE INDEX TAB_SCAN_SEND_I3 ON TAB_SCAN_SEND
    (SCAN_SITE, OPERA_DATE, SCAN_MAN, CLASSTYPE, PRE_OR_NEXT_STATION, PIECE, BL_CHECKING_ID);

CREATE INDEX TAB_SCAN_COME_I3 ON TAB_SCAN_COME (SCAN_SITE, SCAN_MAN_CODE, SCAN_DATE, BILL_CODE);
CREATE INDEX TAB_SCAN_COME_I ON TAB_SCAN_COME (BILL_CODE, SCAN_SITE, SCAN_DATE);

CREATE INDEX TAB_SCAN_OTHER_P ON TAB_SCAN_OTHER
    (SCAN_SITE, SCAN_TYPE, SCAN_MAN_CODE, SCAN_DATE, BILL_CODE);
CREATE INDEX TAB_SCAN_OTHER_I ON TAB_SCAN_OTHER (BILL_CODE, SCAN_SITE, SCAN_DATE);

-- Both carry the numbers the reports sum, so the sums need no visit to the table.
CREATE INDEX TAB_ACCOUNT_LIST_I1 ON TAB_ACCOUNT_LIST
    (BILL_CODE, SCAN_SITE, PIECE_NUMBER, SETTLEMENT_WEIGHT);
CREATE INDEX TAB_ACCOUNT_LIST_I2 ON TAB_ACCOUNT_LIST
    (CREATE_DATE, SEND_SITE, DISPATCH_SITE, SETTLEMENT_WEIGHT, PIECE_NUMBER);

-- Statistics for the planner. The reports keep the scans "nvl(bl_checking_id,0)=0", which without
-- statistics on that expression is guessed at half a percent of a month: the planner then sorts
-- a month of scans where hashing them is several times faster. The groups of the reports (scanner,
-- site, shift; site, station, shift) are far fewer than the columns' product suggests. Each month
-- partition needs its own pair (the planner reads a pruned partition's statistics, not the
-- parent's): docs/scaling.md.
CREATE STATISTICS TAB_SCAN_SEND_S1 ON (coalesce(BL_CHECKING_ID, 0)) FROM TAB_SCAN_SEND;
CREATE STATISTICS TAB_SCAN_SEND_S2 (ndistinct)
    ON SCAN_SITE, SCAN_MAN, CLASSTYPE, PRE_OR_NEXT_STATION FROM TAB_SCAN_SEND;
CREATE STATISTICS TAB_SCAN_SEND_DEFAULT_S1 ON (coalesce(BL_CHECKING_ID, 0))
    FROM TAB_SCAN_SEND_DEFAULT;
CREATE STATISTICS TAB_SCAN_SEND_DEFAULT_S2 (ndistinct)
    ON SCAN_SITE, SCAN_MAN, CLASSTYPE, PRE_OR_NEXT_STATION FROM TAB_SCAN_SEND_DEFAULT;

-- access
-- Who may change what, and the record of every change. Safe to run again: a database made before
-- these existed gets them when its owner's desk connects (docs/database.md, "Accounts").
--
-- The sites each desk user's login role may log in as, and change the groups of.
CREATE TABLE IF NOT EXISTS TAB_DESK_USER_SITE (
    USER_NAME varchar(63) NOT NULL,
    SITE_NAME varchar(50) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS TAB_DESK_USER_SITE_P ON TAB_DESK_USER_SITE (USER_NAME, SITE_NAME);

-- Every insert, update and delete of a group, written by the trigger below: when (the server's
-- clock, as an instant), who (the session's login role), what (I, U or D) and the old and new
-- value of every column. The desk roles may only read it.
CREATE TABLE IF NOT EXISTS TAB_EMPLOYEE_GROUP_HISTORY (
    CHANGE_ID              bigint GENERATED ALWAYS AS IDENTITY,
    CHANGED_AT             timestamp(0) with time zone NOT NULL,
    CHANGED_BY             varchar(63)    NOT NULL,
    CHANGE_KIND            varchar(1)     NOT NULL,
    GROUP_CODE             varchar(20)    NOT NULL,
    OLD_GROUP_CODE         varchar(20),
    NEW_GROUP_CODE         varchar(20),
    OLD_GROUP_NAME         varchar(50),
    NEW_GROUP_NAME         varchar(50),
    OLD_GROUP_TYPE         varchar(10),
    NEW_GROUP_TYPE         varchar(10),
    OLD_OWNER_SITE         varchar(50),
    NEW_OWNER_SITE         varchar(50),
    OLD_SEND_CONFIRM_MONEY numeric(10,4),
    NEW_SEND_CONFIRM_MONEY numeric(10,4),
    OLD_ARRIVE_MONEY       numeric(10,4),
    NEW_ARRIVE_MONEY       numeric(10,4),
    OLD_DRIVER             varchar(30),
    NEW_DRIVER             varchar(30),
    OLD_CAR_NUMBER         varchar(20),
    NEW_CAR_NUMBER         varchar(20),
    OLD_CLASS_TYPE         varchar(10),
    NEW_CLASS_TYPE         varchar(10),
    OLD_EMPLOYEE_NAME      varchar(4000),
    NEW_EMPLOYEE_NAME      varchar(4000),
    OLD_EMPLOYEE_NAME1     varchar(4000),
    NEW_EMPLOYEE_NAME1     varchar(4000),
    OLD_EMPLOYEE_NAME2     varchar(4000),
    NEW_EMPLOYEE_NAME2     varchar(4000),
    OLD_PERSONNEL          varchar(4000),
    NEW_PERSONNEL          varchar(4000),
    OLD_PERSONNEL1         varchar(4000),
    NEW_PERSONNEL1         varchar(4000),
    OLD_PERSONNEL2         varchar(4000),
    NEW_PERSONNEL2         varchar(4000),
    OLD_SITE_NAMES         varchar(4000),
    NEW_SITE_NAMES         varchar(4000),
    OLD_SITE_NAMES1        varchar(4000),
    NEW_SITE_NAMES1        varchar(4000),
    OLD_SITE_NAMES2        varchar(4000),
    NEW_SITE_NAMES2        varchar(4000),
    OLD_REMARK             varchar(200),
    NEW_REMARK             varchar(200)
);
CREATE INDEX IF NOT EXISTS TAB_EMPLOYEE_GROUP_HISTORY_I ON TAB_EMPLOYEE_GROUP_HISTORY (GROUP_CODE);

-- The group role that carries the desk's grants; each desk user's login role is a member.
-- Creating it needs CREATEROLE: without it, an administrator creates it first.
DO $access$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'velmora_desk') THEN
        BEGIN
            CREATE ROLE velmora_desk NOLOGIN;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL; -- another load made it meanwhile
        END;
    END IF;
END
$access$;

-- Both functions run as the schema's owner (security definer) with a search path of the system
-- catalog alone, pg_temp last, and name the tables with their schema: a desk user can shadow
-- nothing they read. The role comes from session_user, which no client setting changes (SET ROLE
-- leaves it, SET SESSION AUTHORIZATION needs a superuser).
DO $access$
DECLARE
    s text := pg_catalog.quote_ident(pg_catalog.current_schema());
BEGIN
    EXECUTE 'CREATE OR REPLACE FUNCTION ' || s || '.DESK_USER_HAS_SITE(site text) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $f$ SELECT EXISTS (SELECT 1 FROM ' || s || '.TAB_DESK_USER_SITE u
                        WHERE u.USER_NAME = session_user::text AND u.SITE_NAME = site) $f$';
    EXECUTE 'CREATE OR REPLACE FUNCTION ' || s || '.TAB_EMPLOYEE_GROUP_RECORD() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $f$
BEGIN
    INSERT INTO ' || s || '.TAB_EMPLOYEE_GROUP_HISTORY (CHANGED_AT, CHANGED_BY, CHANGE_KIND, GROUP_CODE,
        OLD_GROUP_CODE, NEW_GROUP_CODE, OLD_GROUP_NAME, NEW_GROUP_NAME, OLD_GROUP_TYPE,
        NEW_GROUP_TYPE, OLD_OWNER_SITE, NEW_OWNER_SITE, OLD_SEND_CONFIRM_MONEY,
        NEW_SEND_CONFIRM_MONEY, OLD_ARRIVE_MONEY, NEW_ARRIVE_MONEY, OLD_DRIVER,
        NEW_DRIVER, OLD_CAR_NUMBER, NEW_CAR_NUMBER, OLD_CLASS_TYPE, NEW_CLASS_TYPE,
        OLD_EMPLOYEE_NAME, NEW_EMPLOYEE_NAME, OLD_EMPLOYEE_NAME1, NEW_EMPLOYEE_NAME1,
        OLD_EMPLOYEE_NAME2, NEW_EMPLOYEE_NAME2, OLD_PERSONNEL, NEW_PERSONNEL,
        OLD_PERSONNEL1, NEW_PERSONNEL1, OLD_PERSONNEL2, NEW_PERSONNEL2, OLD_SITE_NAMES,
        NEW_SITE_NAMES, OLD_SITE_NAMES1, NEW_SITE_NAMES1, OLD_SITE_NAMES2,
        NEW_SITE_NAMES2, OLD_REMARK, NEW_REMARK)
    VALUES (pg_catalog.now(), session_user, pg_catalog.left(TG_OP, 1),
        coalesce(NEW.GROUP_CODE, OLD.GROUP_CODE),
        OLD.GROUP_CODE, NEW.GROUP_CODE, OLD.GROUP_NAME, NEW.GROUP_NAME, OLD.GROUP_TYPE,
        NEW.GROUP_TYPE, OLD.OWNER_SITE, NEW.OWNER_SITE, OLD.SEND_CONFIRM_MONEY,
        NEW.SEND_CONFIRM_MONEY, OLD.ARRIVE_MONEY, NEW.ARRIVE_MONEY, OLD.DRIVER,
        NEW.DRIVER, OLD.CAR_NUMBER, NEW.CAR_NUMBER, OLD.CLASS_TYPE, NEW.CLASS_TYPE,
        OLD.EMPLOYEE_NAME, NEW.EMPLOYEE_NAME, OLD.EMPLOYEE_NAME1, NEW.EMPLOYEE_NAME1,
        OLD.EMPLOYEE_NAME2, NEW.EMPLOYEE_NAME2, OLD.PERSONNEL, NEW.PERSONNEL,
        OLD.PERSONNEL1, NEW.PERSONNEL1, OLD.PERSONNEL2, NEW.PERSONNEL2, OLD.SITE_NAMES,
        NEW.SITE_NAMES, OLD.SITE_NAMES1, NEW.SITE_NAMES1, OLD.SITE_NAMES2,
        NEW.SITE_NAMES2, OLD.REMARK, NEW.REMARK);
    RETURN NULL;
END $f$';
    EXECUTE 'GRANT USAGE ON SCHEMA ' || s || ' TO velmora_desk';
END
$access$;

-- The desk reads everything and writes only the groups; the server decides which ones.
GRANT SELECT ON TAB_SITE, TAB_EMPLOYEE, TAB_EMPLOYEE_GROUP, TAB_SCAN_SEND, TAB_SCAN_COME,
    TAB_SCAN_OTHER, TAB_ACCOUNT_LIST, TAB_DESK_USER_SITE, TAB_EMPLOYEE_GROUP_HISTORY TO velmora_desk;
GRANT INSERT, UPDATE, DELETE ON TAB_EMPLOYEE_GROUP TO velmora_desk;

-- Anyone but the owner changes only the groups of a site the role has in TAB_DESK_USER_SITE.
-- An update or delete of another site's group finds no row (PostgreSQL hides rows a policy
-- refuses), an insert or an update into another site fails with SQLSTATE 42501.
ALTER TABLE TAB_EMPLOYEE_GROUP ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS TAB_EMPLOYEE_GROUP_READ ON TAB_EMPLOYEE_GROUP;
CREATE POLICY TAB_EMPLOYEE_GROUP_READ ON TAB_EMPLOYEE_GROUP FOR SELECT USING (true);
DROP POLICY IF EXISTS TAB_EMPLOYEE_GROUP_ADD ON TAB_EMPLOYEE_GROUP;
CREATE POLICY TAB_EMPLOYEE_GROUP_ADD ON TAB_EMPLOYEE_GROUP FOR INSERT
    WITH CHECK (DESK_USER_HAS_SITE(OWNER_SITE));
DROP POLICY IF EXISTS TAB_EMPLOYEE_GROUP_CHANGE ON TAB_EMPLOYEE_GROUP;
CREATE POLICY TAB_EMPLOYEE_GROUP_CHANGE ON TAB_EMPLOYEE_GROUP FOR UPDATE
    USING (DESK_USER_HAS_SITE(OWNER_SITE)) WITH CHECK (DESK_USER_HAS_SITE(OWNER_SITE));
DROP POLICY IF EXISTS TAB_EMPLOYEE_GROUP_REMOVE ON TAB_EMPLOYEE_GROUP;
CREATE POLICY TAB_EMPLOYEE_GROUP_REMOVE ON TAB_EMPLOYEE_GROUP FOR DELETE
    USING (DESK_USER_HAS_SITE(OWNER_SITE));

CREATE OR REPLACE TRIGGER TAB_EMPLOYEE_GROUP_RECORD
    AFTER INSERT OR UPDATE OR DELETE ON TAB_EMPLOYEE_GROUP
    FOR EACH ROW EXECUTE FUNCTION TAB_EMPLOYEE_GROUP_RECORD();

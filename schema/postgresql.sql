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

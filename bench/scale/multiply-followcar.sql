-- Multiplies February 2024's arrivals and other scans and all accounting rows of a demo database
-- on PostgreSQL by five, as multiply-sends.sql does for the send scans, for the follow-car and
-- volume reports at 50 million send scans a month. Copy k (1 to 4) puts k before every bill
-- code in all three tables, so each copy is a bill of its own with its own first scan and its own
-- accounting row, as the generator would have made it. The send scans are emptied first: the
-- disk holds either the sends or these three tables at that size, not both.
\set ON_ERROR_STOP on
truncate tab_scan_send;

begin;
create table tab_scan_come_new (like tab_scan_come including defaults);
insert into tab_scan_come_new
    select case when k = 0 then s.bill_code else k || s.bill_code end, s.scan_site,
           s.pre_or_next_station, s.scan_man_code, s.scan_man, s.piece, s.weight, s.scan_date
    from tab_scan_come s cross join generate_series(0, 4) k
    where k = 0 or (s.scan_date >= '2024-02-01' and s.scan_date < '2024-03-01');
drop table tab_scan_come;
alter table tab_scan_come_new rename to tab_scan_come;
create index tab_scan_come_i3 on tab_scan_come (scan_site, scan_man_code, scan_date, bill_code);
create index tab_scan_come_i on tab_scan_come (bill_code, scan_site, scan_date);
commit;

begin;
create table tab_scan_other_new (like tab_scan_other including defaults);
insert into tab_scan_other_new
    select case when k = 0 then s.bill_code else k || s.bill_code end, s.scan_site, s.scan_type,
           s.pre_or_next_station, s.scan_man_code, s.scan_man, s.piece, s.weight, s.scan_date
    from tab_scan_other s cross join generate_series(0, 4) k
    where k = 0 or (s.scan_date >= '2024-02-01' and s.scan_date < '2024-03-01');
drop table tab_scan_other;
alter table tab_scan_other_new rename to tab_scan_other;
create index tab_scan_other_p on tab_scan_other
    (scan_site, scan_type, scan_man_code, scan_date, bill_code);
create index tab_scan_other_i on tab_scan_other (bill_code, scan_site, scan_date);
commit;

begin;
create table tab_account_list_new (like tab_account_list including defaults);
insert into tab_account_list_new
    select case when k = 0 then t.bill_code else k || t.bill_code end, t.scan_site, t.send_site,
           t.dispatch_site, t.piece_number, t.settlement_weight, t.create_date
    from tab_account_list t cross join generate_series(0, 4) k;
drop table tab_account_list;
alter table tab_account_list_new rename to tab_account_list;
create index tab_account_list_i1 on tab_account_list
    (bill_code, scan_site, piece_number, settlement_weight);
create index tab_account_list_i2 on tab_account_list
    (create_date, send_site, dispatch_site, settlement_weight, piece_number);
commit;

vacuum analyze tab_scan_come, tab_scan_other, tab_account_list;

-- Multiplies the send scans of February 2024 in a demo database on PostgreSQL by :factor (psql -v
-- factor=5), so that a month of 50 million send scans can be had from one of 10 million where
-- the disk would not hold all of a generated 50-million network (about 34 GB with the arrivals,
-- other scans and accounting rows). The copies keep every column, so the reports' groups stay
-- the same and their counts grow by the factor; the rows of a day lie in factor places instead
-- of one, which a month's scan does not notice.
--
-- One transaction that creates the new partition, fills it and builds its indexes: with
-- wal_level = minimal the server writes no WAL for any of it. psql sets no statement timeout
-- of its own: psql -v factor=5 -f bench/scale/multiply-sends.sql URL.
\set ON_ERROR_STOP on
begin;
create table tab_scan_send_202402_new (like tab_scan_send including defaults);
insert into tab_scan_send_202402_new
    select s.* from tab_scan_send_202402 s cross join generate_series(1, :factor);
alter table tab_scan_send detach partition tab_scan_send_202402;
drop table tab_scan_send_202402;
alter table tab_scan_send_202402_new rename to tab_scan_send_202402;
-- The check lets the attach skip its scan of 50 million rows for the partition's bounds.
alter table tab_scan_send_202402 add constraint february
    check (opera_date >= '2024-02-01' and opera_date < '2024-03-01');
alter table tab_scan_send attach partition tab_scan_send_202402
    for values from ('2024-02-01') to ('2024-03-01');
alter table tab_scan_send_202402 drop constraint february;
create statistics tab_scan_send_202402_s1 on (coalesce(bl_checking_id, 0))
    from tab_scan_send_202402;
create statistics tab_scan_send_202402_s2 (ndistinct)
    on scan_site, scan_man, classtype, pre_or_next_station from tab_scan_send_202402;
commit;
vacuum analyze tab_scan_send_202402;

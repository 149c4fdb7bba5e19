-- Header/footer setups 0 to 3 are the program's own (a new agency gets them);
-- generated numbers start above them. A generator already past them is left
-- where it is, so setups of an older database keep numbers of their own.

--@ firebird
SET TERM ^ ;
execute block as
  declare variable cur bigint;
begin
  cur = gen_id(HeaderFooterNo_Gen, 0);
  if (cur < 3) then
    cur = gen_id(HeaderFooterNo_Gen, 3 - cur);
end^
SET TERM ; ^

--@ postgres
select setval('HeaderFooterNo_Gen', greatest(3, (select last_value from HeaderFooterNo_Gen)));

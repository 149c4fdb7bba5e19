-- The settlement documents of one settlement number and period: the bookings
-- submitted to the plan issued in the period (and not resubmitted) or
-- resubmitted in it. IncVoids 0 valid only, 1 voided only, 2 all; IncItems
-- 1 domestic ('D'), 2 international ('I'), else all. The second and later
-- tickets of a conjunction set follow their booking as rows of their own
-- with IsConj 'Y' and no amounts; a set of more than 99 extra tickets is
-- taken for a typing error and not expanded. Invoice numbers are 64-bit; a
-- database made before that has the procedure with a 32-bit number, which
-- PostgreSQL cannot replace in place.

--@ firebird
SET TERM ^ ;

create or alter procedure ARCSettlement (ARCNo integer, FromDate timestamp, ToDate timestamp, IncItems integer,
  IncVoids integer, AgencyNo bigint)
returns (InvoiceType_LinkCode varchar(1), InvoiceNumber bigint, SortTicketNo varchar(10),
  StartingTicketNo varchar(10), EndingTicketNo varchar(10), ValidAL varchar(3), ClientPaidByCC varchar(1),
  TotalFare bigint, FaceValue bigint, Tax1Amt bigint, Tax2Amt bigint, Tax3Amt bigint, Tax4Amt bigint,
  CommAmt bigint, GSTAmt bigint, QSTAmt bigint, RemitAmount bigint, BookingStatus_LinkCode varchar(1),
  PassengerName varchar(80), BranchNo integer, IsConj varchar(1), Inter_LinkCode varchar(1))
as
  declare variable FirstDay date;
  declare variable NextDay date;
  declare variable Ticket bigint;
  declare variable LastTicket bigint;
  declare variable Width integer;
begin
  FirstDay = cast(FromDate as date);
  NextDay = cast(ToDate as date) + 1;
  for select i.InvoiceType_LinkCode, i.InvoiceNumber, substring(b.StartingTicketNo from 2 for 9),
        b.StartingTicketNo, b.EndingTicketNo, b.ValidAL, b.ClientPaidByCC, coalesce(b.TotalFare, 0),
        coalesce(b.FaceValue, 0), coalesce(b.Tax1Amt, 0), coalesce(b.Tax2Amt, 0), coalesce(b.Tax3Amt, 0),
        coalesce(b.Tax4Amt, 0), coalesce(b.CommAmt, 0), coalesce(b.GSTAmt, 0), coalesce(b.QSTAmt, 0),
        coalesce(b.RemitAmount, 0), b.ClientPayStatus_LinkCode, b.PassengerName, i.Branch_LinkNo, b.Inter_LinkCode
      from Booking b join Invoice i on i.InvoiceNo = b.Invoice_LinkNo and i.Agency_LinkNo = b.Agency_LinkNo
      where b.Agency_LinkNo = :AgencyNo and i.ARC_LinkNo = :ARCNo and b.SubmitTo_LinkCode = 'A'
        and ((b.ResubmitDate is null and i.IssueDate >= :FirstDay and i.IssueDate < :NextDay)
          or (b.ResubmitDate >= :FirstDay and b.ResubmitDate < :NextDay))
        and ((:IncVoids = 0 and coalesce(b.ClientPayStatus_LinkCode, '') <> 'V')
          or (:IncVoids = 1 and b.ClientPayStatus_LinkCode = 'V') or :IncVoids = 2)
        and (coalesce(:IncItems, 0) not in (1, 2) or (:IncItems = 1 and b.Inter_LinkCode = 'D')
          or (:IncItems = 2 and b.Inter_LinkCode = 'I'))
      into :InvoiceType_LinkCode, :InvoiceNumber, :SortTicketNo, :StartingTicketNo, :EndingTicketNo, :ValidAL,
        :ClientPaidByCC, :TotalFare, :FaceValue, :Tax1Amt, :Tax2Amt, :Tax3Amt, :Tax4Amt, :CommAmt, :GSTAmt,
        :QSTAmt, :RemitAmount, :BookingStatus_LinkCode, :PassengerName, :BranchNo, :Inter_LinkCode do
  begin
    IsConj = 'N';
    suspend;
    if (StartingTicketNo similar to '[0-9]+' and EndingTicketNo similar to '[0-9]+') then
    begin
      Ticket = cast(StartingTicketNo as bigint);
      LastTicket = cast(EndingTicketNo as bigint);
      if (LastTicket > Ticket and LastTicket - Ticket <= 99) then
      begin
        Width = char_length(StartingTicketNo);
        EndingTicketNo = null;
        TotalFare = 0; FaceValue = 0; Tax1Amt = 0; Tax2Amt = 0; Tax3Amt = 0; Tax4Amt = 0;
        CommAmt = 0; GSTAmt = 0; QSTAmt = 0; RemitAmount = 0;
        IsConj = 'Y';
        while (Ticket < LastTicket) do
        begin
          Ticket = Ticket + 1;
          StartingTicketNo = lpad(cast(Ticket as varchar(20)), Width, '0');
          SortTicketNo = substring(StartingTicketNo from 2 for 9);
          suspend;
        end
      end
    end
  end
end^

SET TERM ; ^

--@ postgres
drop function if exists ARCSettlement(integer, timestamp, timestamp, integer, integer, bigint);

SET TERM ^ ;

create function ARCSettlement(ARCNo integer, FromDate timestamp, ToDate timestamp, IncItems integer,
  IncVoids integer, AgencyNo bigint)
returns table (InvoiceType_LinkCode varchar, InvoiceNumber bigint, SortTicketNo varchar,
  StartingTicketNo varchar, EndingTicketNo varchar, ValidAL varchar, ClientPaidByCC varchar,
  TotalFare bigint, FaceValue bigint, Tax1Amt bigint, Tax2Amt bigint, Tax3Amt bigint, Tax4Amt bigint,
  CommAmt bigint, GSTAmt bigint, QSTAmt bigint, RemitAmount bigint, BookingStatus_LinkCode varchar,
  PassengerName varchar, BranchNo integer, IsConj varchar, Inter_LinkCode varchar)
language plpgsql stable as $$
declare
  r record;
  ticket bigint;
  lastticket bigint;
begin
  for r in select i.invoicetype_linkcode as itype, i.invoicenumber as inum, b.startingticketno as sticket,
        b.endingticketno as eticket, b.validal as al, b.clientpaidbycc as cc, coalesce(b.totalfare, 0) as fare,
        coalesce(b.facevalue, 0) as face, coalesce(b.tax1amt, 0) as t1, coalesce(b.tax2amt, 0) as t2,
        coalesce(b.tax3amt, 0) as t3, coalesce(b.tax4amt, 0) as t4, coalesce(b.commamt, 0) as comm,
        coalesce(b.gstamt, 0) as gst, coalesce(b.qstamt, 0) as qst, coalesce(b.remitamount, 0) as remit,
        b.clientpaystatus_linkcode as status, b.passengername as pax, i.branch_linkno as branch,
        b.inter_linkcode as inter
      from booking b join invoice i on i.invoiceno = b.invoice_linkno and i.agency_linkno = b.agency_linkno
      where b.agency_linkno = $6 and i.arc_linkno = $1 and b.submitto_linkcode = 'A'
        and ((b.resubmitdate is null and i.issuedate >= cast($2 as date) and i.issuedate < cast($3 as date) + 1)
          or (b.resubmitdate >= cast($2 as date) and b.resubmitdate < cast($3 as date) + 1))
        and (($5 = 0 and coalesce(b.clientpaystatus_linkcode, '') <> 'V')
          or ($5 = 1 and b.clientpaystatus_linkcode = 'V') or $5 = 2)
        and (coalesce($4, 0) not in (1, 2) or ($4 = 1 and b.inter_linkcode = 'D')
          or ($4 = 2 and b.inter_linkcode = 'I'))
  loop
    InvoiceType_LinkCode := r.itype; InvoiceNumber := r.inum; SortTicketNo := substr(r.sticket, 2, 9);
    StartingTicketNo := r.sticket; EndingTicketNo := r.eticket; ValidAL := r.al; ClientPaidByCC := r.cc;
    TotalFare := r.fare; FaceValue := r.face; Tax1Amt := r.t1; Tax2Amt := r.t2; Tax3Amt := r.t3; Tax4Amt := r.t4;
    CommAmt := r.comm; GSTAmt := r.gst; QSTAmt := r.qst; RemitAmount := r.remit;
    BookingStatus_LinkCode := r.status; PassengerName := r.pax; BranchNo := r.branch; Inter_LinkCode := r.inter;
    IsConj := 'N';
    return next;
    if r.sticket ~ '^[0-9]+$' and r.eticket ~ '^[0-9]+$' then
      ticket := cast(r.sticket as bigint);
      lastticket := cast(r.eticket as bigint);
      if lastticket > ticket and lastticket - ticket <= 99 then
        EndingTicketNo := null;
        TotalFare := 0; FaceValue := 0; Tax1Amt := 0; Tax2Amt := 0; Tax3Amt := 0; Tax4Amt := 0;
        CommAmt := 0; GSTAmt := 0; QSTAmt := 0; RemitAmount := 0;
        IsConj := 'Y';
        while ticket < lastticket loop
          ticket := ticket + 1;
          StartingTicketNo := lpad(cast(ticket as varchar), char_length(r.sticket), '0');
          SortTicketNo := substr(StartingTicketNo, 2, 9);
          return next;
        end loop;
      end if;
    end if;
  end loop;
end
$$^

SET TERM ; ^

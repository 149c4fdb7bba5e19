-- A link row of an attachment to an invoice or a payment is written with the
-- attachment's and the record's numbers only; its own key comes from a
-- generator.

create sequence AttachmentInvoiceNo_Gen;
create sequence AttachmentPaymentNo_Gen;

--@ firebird
SET TERM ^ ;

create or alter trigger ATTACHMENTINVOICE_KEY for AttachmentInvoice active before insert position 0
as
begin
  if (new.AttachmentInvoiceNo is null) then
    new.AttachmentInvoiceNo = next value for AttachmentInvoiceNo_Gen;
end^

create or alter trigger ATTACHMENTPAYMENT_KEY for AttachmentPayment active before insert position 0
as
begin
  if (new.AttachmentPaymentNo is null) then
    new.AttachmentPaymentNo = next value for AttachmentPaymentNo_Gen;
end^

SET TERM ; ^

--@ postgres
alter table AttachmentInvoice alter column AttachmentInvoiceNo set default nextval('AttachmentInvoiceNo_Gen');
alter table AttachmentPayment alter column AttachmentPaymentNo set default nextval('AttachmentPaymentNo_Gen');

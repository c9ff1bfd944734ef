-- The demo company holds the VAT and excise certification: its temporary imports are paid by
-- certification credit (payment form 21), so their discharges count in its Annex 31 discharge
-- files, and its earliest import lines in its Annex 31 inventory.
update partidas set fpiva = 21 where fpiva is null;

; ROWS.COM: ends with the text screen's rows (the BIOS's data at 40:84h,
; less one) as its errorlevel, for a batch file to record.
bits 16
org 100h
    push word 40h
    pop es
    mov al, [es:84h]
    inc al
    mov ah, 4Ch
    int 21h

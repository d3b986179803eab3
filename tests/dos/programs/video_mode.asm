; VIDMODE.COM: ends with the BIOS's current video mode (INT 10h AH=0Fh) as its
; errorlevel, for a batch file to record.
bits 16
org 100h
    mov ah, 0Fh
    int 10h
    mov ah, 4Ch
    int 21h

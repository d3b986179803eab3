; A boot sector that runs a .COM program in QEMU without DOS: it loads the
; program from the sectors after it to 1000:0100, provides the three DOS calls
; the program makes and starts it as DOS would.
;   INT 21h AH=40h  writes CX bytes from DS:DX to QEMU's debug console (port E9h)
;   INT 21h AH=4Ch  ends QEMU through isa-debug-exit (port F4h) with status
;                   AL * 2 + 1
;   INT 21h AH=25h  sets interrupt vector AL to DS:DX
; Any other DOS call is reported on the debug console and ends with status 7Fh.
; INT 23h is DOS's own at first: it ends the program with status 0. With
; `break_at_exit` (1EFh) set, the program's first AH=4Ch calls INT 23h first,
; as DOS does with BREAK ON when Ctrl-C or Ctrl-Break is pending.
;   nasm -f bin -o boot.bin boot.asm; cat boot.bin PROGRAM.COM > disk.img
;
; With video calls in `setup` (a count at 1F0h, then AX, BX pairs), the boot
; sector makes them before the program, writes a line of text, says "ready"
; on the debug console and waits for a key; at the program's end it says
; "status XX" (hex) there instead and leaves the screen as the program left
; it, for the test to look at.

bits 16
org 7C00h

program_segment equ 1000h
sectors equ 128                 ; 64 KB: the whole segment, the largest .COM

start:
    cli
    xor ax, ax
    mov ds, ax
    mov ss, ax
    mov sp, 7C00h
    sti
    cld
    mov [drive], dl
    mov word [21h * 4], dos_call
    mov word [21h * 4 + 2], 0
    mov word [23h * 4], dos_break
    mov word [23h * 4 + 2], 0

    ; The program in two reads of 64 sectors (INT 13h AH=42h, by LBA).
    mov si, packet
    mov ah, 42h
    mov dl, [drive]
    int 13h
    jc disk_error
    add word [packet.segment], 64 * 512 / 16
    add word [packet.lba], 64
    mov si, packet
    mov ah, 42h
    mov dl, [drive]
    int 13h
    jc disk_error

    call prepare_screen

    ; A program segment prefix of zeros, then the start as DOS gives it.
    mov ax, program_segment
    mov es, ax
    xor di, di
    mov cx, 80h
    xor ax, ax
    rep stosw
    mov ax, program_segment
    mov ds, ax
    mov es, ax
    cli
    mov ss, ax
    mov sp, 0FFFEh
    sti
    push word 0
    jmp program_segment:0100h

disk_error:
    mov al, 7Eh
    jmp exit_qemu

prepare_screen:
    mov cl, [setup]
    test cl, cl
    jz .done
    mov si, setup.calls
.call:
    lodsw
    mov bx, [si]
    add si, 2
    push si
    push cx
    int 10h
    pop cx
    pop si
    dec cl
    jnz .call
    mov si, text
.text:
    lodsb
    test al, al
    jz .wait
    mov ah, 0Eh
    mov bx, 0007h
    int 10h
    jmp .text
.wait:
    mov si, ready
    mov cx, ready_length
    mov dx, 0E9h
    rep outsb
    xor ah, ah
    int 16h
.done:
    ret

dos_break:
    xor al, al
    jmp exit_qemu

dos_call:
    cmp ah, 40h
    je .write
    cmp ah, 25h
    je .set_vector
    cmp ah, 4Ch
    jne .unknown
    cmp byte [cs:break_at_exit], 0
    je exit_qemu
    mov byte [cs:break_at_exit], 0
    int 23h
    jmp exit_qemu
.set_vector:
    push es
    push bx
    xor bx, bx
    mov es, bx
    mov bl, al
    shl bx, 2
    mov [es:bx], dx
    mov [es:bx + 2], ds
    pop bx
    pop es
    iret
.unknown:
    push ax
    push cs
    pop ds
    mov si, unknown
    mov cx, unknown_length
    mov dx, 0E9h
    rep outsb
    pop ax
    mov al, ah
    shr al, 4
    call hex_digit
    mov al, ah
    call hex_digit
    mov al, 10
    out dx, al
    mov al, 7Fh
    jmp exit_qemu
.write:
    push si
    push cx
    push dx
    mov si, dx
    mov dx, 0E9h
    rep outsb
    pop dx
    pop cx
    pop si
    mov ax, cx
    iret

hex_digit:                      ; AL's low four bits as a hex digit to port DX
    and al, 0Fh
    add al, '0'
    cmp al, '9'
    jbe .out
    add al, 'A' - '9' - 1
.out:
    out dx, al
    ret

exit_qemu:
    cmp byte [cs:setup], 0
    jne .report
    mov dx, 0F4h
    out dx, al
.halt:
    cli
    hlt
    jmp .halt
.report:
    push cs
    pop ds
    mov ah, al
    mov si, status
    mov cx, status_length
    mov dx, 0E9h
    rep outsb
    mov al, ah
    shr al, 4
    call hex_digit
    mov al, ah
    call hex_digit
    mov al, 10
    out dx, al
    jmp .halt

unknown: db "unsupported DOS call "
unknown_length equ $ - unknown
status: db "status "
status_length equ $ - status
ready: db "ready", 10
ready_length equ $ - ready
text: db "The text mode before the program.", 13, 10, "C:\>", 0

drive: db 0
align 4
packet:
    db 16, 0
    dw 64                       ; sectors per read
    dw 0100h                    ; offset
.segment:
    dw program_segment
.lba:
    dq 1

times 1EFh - ($ - $$) db 0
break_at_exit: db 0
setup: db 0                     ; the number of calls
.calls: times 3 dw 0, 0
times 510 - ($ - $$) db 0
dw 0AA55h

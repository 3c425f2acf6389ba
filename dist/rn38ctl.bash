# bash completion for rn38ctl: commands, options and the device names in maps/.

_rn38ctl_devices()
{
    local workdir=. i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --workdir ]]; then
            workdir=${COMP_WORDS[i + 1]}
        fi
    done
    local f names=()
    for f in "$workdir"/maps/*.cfg; do
        [[ -f $f ]] || continue
        f=${f##*/}
        names+=("${f%.cfg}")
    done
    printf '%s\n' "${names[@]}"
}

_rn38ctl()
{
    local cur prev words cword
    _init_completion || return

    local globals="--workdir --device --host --port --json --timeout --remember --yes --version --help"
    local commands="devices status get set params presets firmware meters journal"

    case $prev in
        --device)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_rn38ctl_devices)" -- "$cur"))
            return
            ;;
        --workdir)
            _filedir -d
            return
            ;;
        --host | --port | --timeout | --seconds | --since | --until | --channel | --global)
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local i command="" sub=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --workdir | --device | --host | --port | --timeout) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                elif [[ -z $sub ]]; then
                    sub=${words[i]}
                fi
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$globals" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case $command in
        presets)
            if [[ -z $sub ]]; then
                COMPREPLY=($(compgen -W "list take backup restore verify diff clear" -- "$cur"))
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--force --help" -- "$cur"))
            else
                case $sub in
                    backup | restore | verify) _filedir -d ;;
                    diff) _filedir rn38 ;;
                esac
            fi
            ;;
        firmware)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--yes --help" -- "$cur"))
            else
                _filedir tbn
            fi
            ;;
        get | set)
            COMPREPLY=($(compgen -W "--channel --global --help" -- "$cur"))
            ;;
        meters)
            COMPREPLY=($(compgen -W "--seconds --help" -- "$cur"))
            ;;
        journal)
            COMPREPLY=($(compgen -W "--device --since --until --what --help" -- "$cur"))
            ;;
        *)
            COMPREPLY=($(compgen -W "--help" -- "$cur"))
            ;;
    esac
} && complete -F _rn38ctl rn38ctl
